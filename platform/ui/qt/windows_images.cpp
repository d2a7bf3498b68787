// Image and animation controls: a QLabel showing the picture (PNG, GIF or
// BMP from its bytes) or, for a GIF of several frames, a QMovie playing it.
// An image plays its movie by itself; an animation plays while the model
// says so (animation_play). A picture Qt cannot decode shows nothing and
// leaves one line on stderr.
#include <QBuffer>
#include <QLabel>
#include <QMovie>
#include <QPixmap>
#include <cstdio>

#include "platform/ui/qt/windows_internal.h"

namespace plat::ui::qt::win {

namespace {

class ImageView final : public View {
 public:
  ImageView(Window& w, const Spec& s, QWidget* parent) : View(w, s) {
    label_ = new QLabel(parent);
    label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label_->setScaledContents((s.style & kStretch) != 0);
    set_widget(label_);
  }

  void sync_kind(const Common& c) override {
    Picture pic;
    bool playing = false, changed = false;
    read([&](Dlg&, detail::Ctl& x) {
      changed = x.picture.data != data_;
      if (changed) pic = x.picture;
      playing = x.playing;
    });
    if (changed) load(pic);
    if (movie_) {
      if ((spec_.style & kStretch) && movie_->scaledSize() != QSize(c.rect.w, c.rect.h))
        movie_->setScaledSize(QSize(std::max(1, c.rect.w), std::max(1, c.rect.h)));
      const bool play = spec_.kind == Kind::Image || playing;
      if (play && movie_->state() == QMovie::NotRunning)
        movie_->start();
      else if (play && movie_->state() == QMovie::Paused)
        movie_->setPaused(false);
      else if (!play && movie_->state() == QMovie::Running)
        movie_->setPaused(true);
    }
  }

  std::string shown_text() const override {
    if (movie_) {
      const QSize s = movie_->currentImage().size();
      return "movie " + std::to_string(s.width()) + "x" + std::to_string(s.height()) + " frame " +
             std::to_string(movie_->currentFrameNumber()) + (movie_->state() == QMovie::Running ? " playing" : "");
    }
    const QPixmap p = label_->pixmap();
    if (p.isNull()) return {};
    return "picture " + std::to_string(p.width()) + "x" + std::to_string(p.height());
  }

 private:
  // The movie belongs to the label and its bytes' device to the movie, so
  // they go with the widgets; a view never deletes widgets itself.
  void stop_movie() {
    if (!movie_) return;
    label_->setMovie(nullptr);
    movie_->stop();
    delete movie_;  // and its buffer
    movie_ = nullptr;
  }

  void load(const Picture& p) {
    data_ = p.data;
    stop_movie();
    label_->clear();
    if (p.empty()) return;
    if (p.frames > 1) {
      auto* buffer = new QBuffer();
      buffer->setData(QByteArray::fromStdString(p.data));
      buffer->open(QIODevice::ReadOnly);
      movie_ = new QMovie(buffer, QByteArray(), label_);
      buffer->setParent(movie_);
      movie_->setCacheMode(QMovie::CacheAll);
      if (movie_->isValid()) {
        label_->setMovie(movie_);
        movie_->jumpToFrame(0);
        return;
      }
      stop_movie();
    }
    const QImage img = decode(p);
    if (img.isNull()) {
      std::fprintf(stderr, "ui: control %d: the picture (%zu bytes) cannot be decoded\n", spec_.id, p.data.size());
      return;
    }
    label_->setPixmap(QPixmap::fromImage(img));
  }

  QLabel* label_;
  QMovie* movie_ = nullptr;
  std::string data_;
};

}  // namespace

std::unique_ptr<View> make_image_view(Window& w, const Spec& s, QWidget* parent) {
  return std::make_unique<ImageView>(w, s, parent);
}

}  // namespace plat::ui::qt::win
