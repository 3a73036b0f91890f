#include "platform/media/GstHodinyZvuku.h"

#include <dlfcn.h>

#include <cstring>
#include <mutex>
#include <string>

namespace tyrka::media {

namespace {

// The few GLib and GStreamer calls used, with their C types spelt plainly (GType is a gsize, gboolean an int,
// GQuark a guint32; GValue and the objects stay opaque).
using GType = unsigned long;
using SignalLookup = unsigned (*)(const char*, GType);
using EmissionHook = int (*)(void* hint, unsigned n, const void* hodnoty, void* data);
using AddEmissionHook = unsigned long (*)(unsigned, unsigned, EmissionHook, void*, void (*)(void*));
using ValueGetObject = void* (*)(const void*);
using InstanceIsA = int (*)(void*, GType);
using GetType = GType (*)();
using IsInitialized = int (*)();
using GetParent = void* (*)(void*);
using Unref = void (*)(void*);
using GetName = char* (*)(void*);
using Free = void (*)(void*);
using AutoClock = void (*)(void*);

struct Gst {
  ValueGetObject valueGetObject = nullptr;
  InstanceIsA instanceIsA = nullptr;
  GetParent getParent = nullptr;
  Unref unref = nullptr;
  GetName getName = nullptr;
  Free free = nullptr;
  AutoClock autoClock = nullptr;
  GType pipeline = 0;
};

Gst gst;

// Qt Multimedia's name for the pipeline of a QMediaPlayer.
constexpr const char* kPipelinePrehravace = "playerPipeline";

// An element was added to a bin somewhere: when the bin belongs to a player's pipeline, that pipeline goes back to
// choosing its clock itself (the sound sink's). Runs on whichever thread adds the element; the calls take
// GStreamer's own locks.
int pridanPrvek(void*, unsigned n, const void* hodnoty, void*) {
  if (n < 1) return 1;
  void* objekt = gst.valueGetObject(hodnoty);  // the bin; not a reference of ours
  if (!objekt) return 1;
  bool vlastni = false;  // whether `objekt` is a reference we hold
  for (;;) {
    void* rodic = gst.getParent(objekt);
    if (!rodic) break;
    if (vlastni) gst.unref(objekt);
    objekt = rodic;
    vlastni = true;
  }
  if (gst.instanceIsA(objekt, gst.pipeline)) {
    char* jmeno = gst.getName(objekt);
    if (jmeno && std::strcmp(jmeno, kPipelinePrehravace) == 0) gst.autoClock(objekt);
    if (jmeno) gst.free(jmeno);
  }
  if (vlastni) gst.unref(objekt);
  return 1;  // stays installed
}

template <typename F>
bool najdi(void* knihovna, const char* jmeno, F& f) {
  f = reinterpret_cast<F>(dlsym(knihovna, jmeno));
  return f != nullptr;
}

bool nainstaluj() {
  // The libraries Qt Multimedia's GStreamer backend has loaded (opened again, they are the same instances).
  void* gstreamer = dlopen("libgstreamer-1.0.so.0", RTLD_NOW | RTLD_NOLOAD);
  void* gobject = dlopen("libgobject-2.0.so.0", RTLD_NOW | RTLD_NOLOAD);
  void* glib = dlopen("libglib-2.0.so.0", RTLD_NOW | RTLD_NOLOAD);
  IsInitialized jeInicializovan = nullptr;
  SignalLookup signalLookup = nullptr;
  AddEmissionHook pridejHook = nullptr;
  GetType binType = nullptr, pipelineType = nullptr;
  const bool vse = gstreamer && gobject && glib && najdi(gstreamer, "gst_is_initialized", jeInicializovan) &&
                   najdi(gstreamer, "gst_bin_get_type", binType) &&
                   najdi(gstreamer, "gst_pipeline_get_type", pipelineType) &&
                   najdi(gstreamer, "gst_object_get_parent", gst.getParent) &&
                   najdi(gstreamer, "gst_object_unref", gst.unref) &&
                   najdi(gstreamer, "gst_object_get_name", gst.getName) &&
                   najdi(gstreamer, "gst_pipeline_auto_clock", gst.autoClock) &&
                   najdi(gobject, "g_signal_lookup", signalLookup) &&
                   najdi(gobject, "g_signal_add_emission_hook", pridejHook) &&
                   najdi(gobject, "g_value_get_object", gst.valueGetObject) &&
                   najdi(gobject, "g_type_check_instance_is_a", gst.instanceIsA) && najdi(glib, "g_free", gst.free);
  // The handles stay open for the process: the hook below uses the library for as long as it runs.
  if (!vse || !jeInicializovan()) return false;
  gst.pipeline = pipelineType();
  const unsigned signal = signalLookup("element-added", binType());
  if (signal == 0) return false;
  return pridejHook(signal, 0, &pridanPrvek, nullptr, nullptr) != 0;
}

}  // namespace

bool prehravaceNaHodinachZvuku() {
  static std::mutex zamek;
  static bool hotovo = false;
  std::lock_guard l(zamek);
  if (hotovo) return true;
  hotovo = nainstaluj();
  return hotovo;
}

}  // namespace tyrka::media
