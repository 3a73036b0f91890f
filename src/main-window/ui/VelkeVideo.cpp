#include "main-window/ui/VelkeVideo.h"

#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace tyrka {

VelkeVideo::VelkeVideo(std::shared_ptr<OvladanyPrehravac> p, std::function<void()> zavri, QWidget* rodic)
    : QWidget(rodic), p_(std::move(p)), zavri_(std::move(zavri)) {
  sloupec_ = new QVBoxLayout(this);
  sloupec_->setContentsMargins(0, 0, 0, 0);
  sloupec_->setSpacing(0);
}

VelkeVideo::~VelkeVideo() = default;

void VelkeVideo::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::black);
}

void VelkeVideo::mousePressEvent(QMouseEvent* udalost) {
  if (udalost->button() == Qt::LeftButton && p_) p_->prepni();
}

}  // namespace tyrka
