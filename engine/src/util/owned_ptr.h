#pragma once
// Sole owner of one C library object, freed through Deleter. Unlike
// std::unique_ptr it reads as the plain pointer it stands for (it converts
// to it), so that the many places that only use a record's context need no
// change; taking and giving up ownership (reset, release) is spelled out,
// and handing its address to a library free function does not compile.
#include <utility>

namespace engine {

template <typename T, typename Deleter>
class TOwnedPtr {
public:
  TOwnedPtr() = default;
  explicit TOwnedPtr(T* object) noexcept : Object(object) {}
  ~TOwnedPtr() { reset(); }
  TOwnedPtr(TOwnedPtr&& other) noexcept : Object(other.release()) {}
  TOwnedPtr& operator=(TOwnedPtr&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  TOwnedPtr(const TOwnedPtr&) = delete;
  TOwnedPtr& operator=(const TOwnedPtr&) = delete;

  T* get() const noexcept { return Object; }
  operator T*() const noexcept { return Object; }
  T* operator->() const noexcept { return Object; }

  // Gives the object up without freeing it.
  T* release() noexcept { return std::exchange(Object, nullptr); }
  // Frees the object held, if any, and holds object instead.
  void reset(T* object = nullptr) noexcept {
    T* old = std::exchange(Object, object);
    if (old != nullptr) Deleter()(old);
  }

private:
  T* Object = nullptr;
};

}  // namespace engine
