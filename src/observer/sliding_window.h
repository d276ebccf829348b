// A first-in first-out sequence in one ring of slots. The observer's windows
// and traces take one entry in and one out at every step: a deque would
// give back a block and fetch a new one every few dozen steps, the ring
// grows to the window's length once and then never allocates.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <utility>
#include <vector>

namespace psse {

template <class T>
class sliding_window {
 public:
  using value_type = T;
  using size_type = std::size_t;

  // Walks the entries from the oldest.
  template <class Window, class Value>
  class walker {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = Value*;
    using reference = Value&;

    walker() = default;
    walker(Window* w, std::size_t i) : w_(w), i_(i) {}
    reference operator*() const { return (*w_)[i_]; }
    pointer operator->() const { return &(*w_)[i_]; }
    walker& operator++() {
      ++i_;
      return *this;
    }
    walker operator++(int) {
      walker before = *this;
      ++i_;
      return before;
    }
    bool operator==(const walker& other) const { return i_ == other.i_; }

   private:
    Window* w_ = nullptr;
    std::size_t i_ = 0;
  };
  using iterator = walker<sliding_window, T>;
  using const_iterator = walker<const sliding_window, const T>;

  sliding_window() = default;
  sliding_window(std::initializer_list<T> entries) {
    for (const T& e : entries) push_back(e);
  }

  void push_back(const T& e) {
    if (count_ == slots_.size()) grow();
    slots_[slot(count_)] = e;
    ++count_;
  }
  // Unchecked, as for a deque: the window holds an entry.
  void pop_front() {
    first_ = slot(1);
    --count_;
  }
  void clear() {
    first_ = 0;
    count_ = 0;
  }

  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  // 0 is the oldest entry.
  T& operator[](std::size_t i) { return slots_[slot(i)]; }
  const T& operator[](std::size_t i) const { return slots_[slot(i)]; }
  T& front() { return (*this)[0]; }
  const T& front() const { return (*this)[0]; }
  T& back() { return (*this)[count_ - 1]; }
  const T& back() const { return (*this)[count_ - 1]; }

  iterator begin() { return {this, 0}; }
  iterator end() { return {this, count_}; }
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, count_}; }

  friend bool operator==(const sliding_window& a, const sliding_window& b) {
    return equal_entries(a, b);
  }
  // Against any sequence of the same entries, a deque or a vector.
  template <class Sequence>
  friend bool operator==(const sliding_window& a, const Sequence& b) {
    return equal_entries(a, b);
  }

 private:
  std::size_t slot(std::size_t i) const {
    const std::size_t s = first_ + i;
    return s < slots_.size() ? s : s - slots_.size();
  }

  // The entries moved to the start of a ring twice as long.
  void grow() {
    std::vector<T> bigger(slots_.empty() ? 8 : 2 * slots_.size());
    for (std::size_t i = 0; i < count_; ++i) bigger[i] = std::move((*this)[i]);
    slots_ = std::move(bigger);
    first_ = 0;
  }

  template <class Sequence>
  static bool equal_entries(const sliding_window& a, const Sequence& b) {
    if (a.size() != static_cast<std::size_t>(std::distance(b.begin(), b.end()))) return false;
    std::size_t i = 0;
    for (const auto& e : b) {
      if (!(a[i++] == e)) return false;
    }
    return true;
  }

  std::vector<T> slots_;
  std::size_t first_ = 0;  // slot of the oldest entry
  std::size_t count_ = 0;
};

}  // namespace psse
