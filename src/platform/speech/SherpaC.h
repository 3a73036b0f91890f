#pragma once
// Our own declarations of the few sherpa-onnx C API structures the shim fills or reads, laid out as the
// pinned library version (cmake/sherpa-onnx.verze, 1.12.15) expects them. The library's header is not
// used: a newer header would shift fields the pinned binary reads. Every field the library reads must
// be here in its order, also those we leave zero; a test checks the layout against the real library.
// Included only by the shim and its tests.

#include <cstddef>
#include <cstdint>

namespace tyrka::sherpa::c {

struct SherpaOnnxFeatureConfig {
  int32_t sample_rate;
  int32_t feature_dim;
};

struct SherpaOnnxOfflineTransducerModelConfig {
  const char* encoder;
  const char* decoder;
  const char* joiner;
};

struct SherpaOnnxOfflineParaformerModelConfig {
  const char* model;
};

struct SherpaOnnxOfflineNemoEncDecCtcModelConfig {
  const char* model;
};

struct SherpaOnnxOfflineWhisperModelConfig {
  const char* encoder;
  const char* decoder;
  const char* language;
  const char* task;
  int32_t tail_paddings;
};

struct SherpaOnnxOfflineTdnnModelConfig {
  const char* model;
};

struct SherpaOnnxOfflineSenseVoiceModelConfig {
  const char* model;
  const char* language;
  int32_t use_itn;
};

struct SherpaOnnxOfflineMoonshineModelConfig {
  const char* preprocessor;
  const char* encoder;
  const char* uncached_decoder;
  const char* cached_decoder;
};

struct SherpaOnnxOfflineFireRedAsrModelConfig {
  const char* encoder;
  const char* decoder;
};

struct SherpaOnnxOfflineDolphinModelConfig {
  const char* model;
};

struct SherpaOnnxOfflineZipformerCtcModelConfig {
  const char* model;
};

struct SherpaOnnxOfflineCanaryModelConfig {
  const char* encoder;
  const char* decoder;
  const char* src_lang;
  const char* tgt_lang;
  int32_t use_pnc;
};

struct SherpaOnnxOfflineWenetCtcModelConfig {
  const char* model;
};

struct SherpaOnnxOfflineModelConfig {
  SherpaOnnxOfflineTransducerModelConfig transducer;
  SherpaOnnxOfflineParaformerModelConfig paraformer;
  SherpaOnnxOfflineNemoEncDecCtcModelConfig nemo_ctc;
  SherpaOnnxOfflineWhisperModelConfig whisper;
  SherpaOnnxOfflineTdnnModelConfig tdnn;
  const char* tokens;
  int32_t num_threads;
  int32_t debug;
  const char* provider;
  const char* model_type;
  const char* modeling_unit;
  const char* bpe_vocab;
  const char* telespeech_ctc;
  SherpaOnnxOfflineSenseVoiceModelConfig sense_voice;
  SherpaOnnxOfflineMoonshineModelConfig moonshine;
  SherpaOnnxOfflineFireRedAsrModelConfig fire_red_asr;
  SherpaOnnxOfflineDolphinModelConfig dolphin;
  SherpaOnnxOfflineZipformerCtcModelConfig zipformer_ctc;
  SherpaOnnxOfflineCanaryModelConfig canary;
  SherpaOnnxOfflineWenetCtcModelConfig wenet_ctc;
};

struct SherpaOnnxOfflineLMConfig {
  const char* model;
  float scale;
};

struct SherpaOnnxHomophoneReplacerConfig {
  const char* dict_dir;
  const char* lexicon;
  const char* rule_fsts;
};

struct SherpaOnnxOfflineRecognizerConfig {
  SherpaOnnxFeatureConfig feat_config;
  SherpaOnnxOfflineModelConfig model_config;
  SherpaOnnxOfflineLMConfig lm_config;
  const char* decoding_method;
  int32_t max_active_paths;
  const char* hotwords_file;
  float hotwords_score;
  const char* rule_fsts;
  const char* rule_fars;
  float blank_penalty;
  SherpaOnnxHomophoneReplacerConfig hr;
};

// The leading fields of the result, which the library allocates; we only read these. Later fields
// (language, emotion, durations …) exist in the library and are never touched.
struct SherpaOnnxOfflineRecognizerResult {
  const char* text;
  float* timestamps;          // seconds from the start of the samples, one per token; null without timings
  int32_t count;              // tokens and timestamps
  const char* tokens;         // the tokens, each ended by NUL
  const char* const* tokens_arr;
  const char* json;
};

// Sizes and offsets the pinned library reads (measured against 1.12.15; see the shim's tests).
inline constexpr std::size_t kVelikostKonfigurace = 384;
static_assert(sizeof(SherpaOnnxOfflineRecognizerConfig) == kVelikostKonfigurace);
static_assert(offsetof(SherpaOnnxOfflineRecognizerConfig, model_config) == 8);
static_assert(offsetof(SherpaOnnxOfflineModelConfig, tokens) == 88);
static_assert(offsetof(SherpaOnnxOfflineModelConfig, wenet_ctc) == 272);
static_assert(offsetof(SherpaOnnxOfflineRecognizerConfig, decoding_method) == 304);
static_assert(offsetof(SherpaOnnxOfflineRecognizerConfig, hr) == 360);
static_assert(offsetof(SherpaOnnxOfflineRecognizerResult, tokens_arr) == 32);

struct SherpaOnnxOfflineRecognizer;
struct SherpaOnnxOfflineStream;

// The eight entry points the shim resolves, in the order it resolves them.
using FVytvor = const SherpaOnnxOfflineRecognizer* (*)(const SherpaOnnxOfflineRecognizerConfig*);
using FZrus = void (*)(const SherpaOnnxOfflineRecognizer*);
using FProud = const SherpaOnnxOfflineStream* (*)(const SherpaOnnxOfflineRecognizer*);
using FZrusProud = void (*)(const SherpaOnnxOfflineStream*);
using FZvuk = void (*)(const SherpaOnnxOfflineStream*, int32_t, const float*, int32_t);
using FDekoduj = void (*)(const SherpaOnnxOfflineRecognizer*, const SherpaOnnxOfflineStream*);
using FVysledek = const SherpaOnnxOfflineRecognizerResult* (*)(const SherpaOnnxOfflineStream*);
using FZrusVysledek = void (*)(const SherpaOnnxOfflineRecognizerResult*);

}  // namespace tyrka::sherpa::c
