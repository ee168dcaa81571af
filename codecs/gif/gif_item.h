// Base classes of the GIF model: every part of a GIF file (header, frame, extension,
// trailer) is a TGIFItem owned by one TGIFImage; TGIFList is an owning list of items.
#pragma once

#include <QString>
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "codecs/gif/gif_stream.h"

class TGIFImage;
class TGIFSubImage;

// Common base of everything that can send a warning or a progress report.
class TGIFPersistent {
 public:
  virtual ~TGIFPersistent() = default;
};

// (sender, severity, message). Severity is 1 for every warning of the codec.
using TGIFWarningEvent = std::function<void(TGIFPersistent*, int, const QString&)>;

enum class TProgressStage { Starting, Running, Ending };
// (sender, stage, percent, redraw now, message).
using TGIFProgressEvent =
    std::function<void(TGIFPersistent*, TProgressStage, int, bool, const QString&)>;

// Forwards a warning to the image's OnWarningMessage (dropped without a handler or image).
void GIFReportWarning(const TGIFImage* image, TGIFPersistent* sender, int severity,
                      const QString& message);

class TGIFItem : public TGIFPersistent {
 public:
  explicit TGIFItem(TGIFImage* image) : image_(image) {}
  TGIFItem(const TGIFItem&) = delete;
  TGIFItem& operator=(const TGIFItem&) = delete;

  TGIFImage* Image() const { return image_; }
  // 1 means "87a", 2 means "89a".
  virtual int GetRequiredVersion() const { return 1; }
  void ReportWarning(int severity, const QString& message) {
    GIFReportWarning(image_, this, severity, message);
  }
  virtual void SaveToStream(TGIFOutStream& stream) const = 0;
  virtual void LoadFromStream(TGIFReadStream& stream) = 0;

 protected:
  TGIFImage* image_;
};

// An ordered list that owns its items. Delete frees an item; Remove hands it back.
template <class T>
class TGIFList : public TGIFPersistent {
 public:
  explicit TGIFList(TGIFImage* image) : image_(image) {}
  TGIFList(const TGIFList&) = delete;
  TGIFList& operator=(const TGIFList&) = delete;
  ~TGIFList() override { Clear(); }

  TGIFImage* Image() const { return image_; }
  int GetCount() const { return int(items_.size()); }
  T* GetItem(int index) const { return items_.at(size_t(index)).get(); }
  T* operator[](int index) const { return GetItem(index); }
  // Appends the item; returns its index.
  int Add(std::unique_ptr<T> item) {
    items_.push_back(std::move(item));
    return GetCount() - 1;
  }
  int IndexOf(const T* item) const {
    for (size_t i = 0; i < items_.size(); ++i)
      if (items_[i].get() == item) return int(i);
    return -1;
  }
  void Delete(int index) {
    // Unhooked before it is freed, so its destructor sees a consistent list.
    std::unique_ptr<T> item = std::move(items_.at(size_t(index)));
    items_.erase(items_.begin() + index);
  }
  void Delete(T* item) {
    const int i = IndexOf(item);
    if (i >= 0) Delete(i);
  }
  std::unique_ptr<T> Remove(T* item) {
    const int i = IndexOf(item);
    if (i < 0) return nullptr;
    std::unique_ptr<T> p = std::move(items_[size_t(i)]);
    items_.erase(items_.begin() + i);
    return p;
  }
  // The items are unhooked all at once, then freed in order: erasing the first item each time
  // made clearing a long list quadratic.
  void Clear() {
    std::vector<std::unique_ptr<T>> items = std::move(items_);
    items_.clear();
    for (auto& item : items) item.reset();
  }
  void ReportWarning(int severity, const QString& message) {
    GIFReportWarning(image_, this, severity, message);
  }
  void SaveToStream(TGIFOutStream& stream) const {
    for (const auto& item : items_) item->SaveToStream(stream);
  }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

 protected:
  TGIFImage* image_;
  std::vector<std::unique_ptr<T>> items_;
};
