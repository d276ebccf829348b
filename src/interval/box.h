// Interval vectors with components numbered from 1 (X[1] is x).
#pragma once

#include <array>
#include <iosfwd>
#include <memory>
#include <span>

#include "interval/interval.h"

namespace psse {

// A value type. Up to four components live inside the box itself, so the
// state boxes the estimator copies millions of times never touch the heap;
// larger boxes hold their components on the heap.
class box {
 public:
  static constexpr int inline_capacity = 4;

  box() = default;
  // n empty components.
  explicit box(int n);
  box(const box& other);
  box(box&& other) noexcept;
  box& operator=(const box& other);
  box& operator=(box&& other) noexcept;
  ~box() = default;

  // 1-based and unchecked.
  interval& operator[](int i) { return data()[i - 1]; }
  const interval& operator[](int i) const { return data()[i - 1]; }

  int dim() const { return n_; }

  std::span<interval> components() { return {data(), static_cast<std::size_t>(n_)}; }
  std::span<const interval> components() const { return {data(), static_cast<std::size_t>(n_)}; }

 private:
  interval* data() { return heap_ ? heap_.get() : local_.data(); }
  const interval* data() const { return heap_ ? heap_.get() : local_.data(); }
  void resize_uninitialised(int n);

  int n_ = 0;
  int heap_capacity_ = 0;
  std::array<interval, inline_capacity> local_{};
  std::unique_ptr<interval[]> heap_;
};

inline int dim(const box& X) { return X.dim(); }
bool is_empty(const box& X);
int widest(const box& X);
double width(const box& X);
void bisect(const box& X, box& L, box& R);
void bisect_along(const box& X, box& L, box& R, int k);
box operator+(const box& X, const box& Y);
double distance(const box& X, const box& Y);
box hull(const box& X, const box& Y);
box hull(std::span<const box> list);
box empty_box(int n);

// Same dimension and equal components (see interval equality).
bool operator==(const box& X, const box& Y);

// The components' text forms one after the other, in braces.
std::ostream& operator<<(std::ostream& os, const box& X);

}  // namespace psse
