// TTextRenderCache: outlines, samples, fonts and finished images kept between renders.
#include "objects/text/text_render_cache.h"

#include <algorithm>

namespace {
// Moves entry `it` to the back (most recently used last, so the oldest goes first).
template <typename Vector>
typename Vector::value_type& Touch(Vector& v, typename Vector::iterator it) {
  // The entries behind it each move down one place and keep their order: touching a in a, b, c
  // leaves b, c, a. The reference holds until the vector changes again.
  std::rotate(it, it + 1, v.end());
  return v.back();
}

// Four bytes a pixel, text and shadow together. The texture held in the key is not counted.
std::size_t ResultBytes(const TTextRenderCache::TResult& r) {
  return std::size_t(r.text.PixelCount() + r.shadow.PixelCount()) * 4;
}
}  // namespace

TTextRenderCache::TTextRenderCache() : limits_() {}

TTextRenderCache::TLimits TTextRenderCache::ForRebuiltTexts() {
  TLimits l;
  l.paths = 48;
  l.spans = 96;
  l.spanBytes = std::size_t(64) << 20;
  l.fonts = 8;
  l.results = 16;
  l.resultBytes = std::size_t(32) << 20;
  return l;
}

// A hit does not move the entry, so outlines leave in the order they were kept. The pointer leads
// into the vector: copy the path before the next KeepPath.
const QPainterPath* TTextRenderCache::FindPath(const TPathKey& key) const {
  for (const auto& [k, path] : paths_)
    if (k == key) return &path;
  return nullptr;
}

// Does not look for an equal key, so look with FindPath first or the outline takes two places.
void TTextRenderCache::KeepPath(TPathKey key, QPainterPath path) {
  if (limits_.paths == 0) return;
  if (paths_.size() >= limits_.paths) paths_.erase(paths_.begin());
  paths_.emplace_back(std::move(key), std::move(path));
}

std::shared_ptr<const TSpans> TTextRenderCache::FindSpans(const TSpanKey& key) {
  for (auto it = spans_.begin(); it != spans_.end(); ++it)
    if (it->first == key) return Touch(spans_, it).second;
  return nullptr;
}

void TTextRenderCache::KeepSpans(TSpanKey key, std::shared_ptr<const TSpans> spans) {
  if (limits_.spans == 0 || !spans || spans->Bytes() > limits_.spanBytes) return;
  std::size_t bytes = spans->Bytes();
  for (const auto& kept : spans_) bytes += kept.second->Bytes();
  // The sum already includes the new samples. They fit the budget alone, so the loop ends at the
  // latest with an empty store.
  while (!spans_.empty() && (spans_.size() >= limits_.spans || bytes > limits_.spanBytes)) {
    bytes -= spans_.front().second->Bytes();
    spans_.erase(spans_.begin());
  }
  spans_.emplace_back(std::move(key), std::move(spans));
}

std::shared_ptr<const TTextFont> TTextRenderCache::Font(const TLogFont& font) {
  for (auto it = fonts_.begin(); it != fonts_.end(); ++it)
    if ((*it)->LogFont() == font) return Touch(fonts_, it);
  auto made = std::make_shared<const TTextFont>(font);
  // With no room for fonts the caller still gets one, held by the caller alone.
  if (limits_.fonts == 0) return made;
  if (fonts_.size() >= limits_.fonts) fonts_.erase(fonts_.begin());
  fonts_.push_back(made);
  return made;
}

std::shared_ptr<const TTextRenderCache::TResult> TTextRenderCache::FindResult(
    const TResultKey& key) {
  for (auto it = results_.begin(); it != results_.end(); ++it)
    if (it->first == key) return Touch(results_, it).second;
  return nullptr;
}

void TTextRenderCache::KeepResult(TResultKey key, std::shared_ptr<const TResult> result) {
  // The result is read before any limit is checked, so it must not be null.
  const std::size_t size = ResultBytes(*result);
  if (limits_.results == 0 || size > limits_.resultBytes) return;
  std::size_t bytes = size;
  for (const auto& kept : results_) bytes += ResultBytes(*kept.second);
  // Either limit drops the oldest: with 16 places taken one image leaves, however small all of
  // them are.
  while (!results_.empty() && (results_.size() >= limits_.results || bytes > limits_.resultBytes)) {
    bytes -= ResultBytes(*results_.front().second);
    results_.erase(results_.begin());
  }
  results_.emplace_back(std::move(key), std::move(result));
}
