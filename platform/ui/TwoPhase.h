#pragma once
// Two-phase construction. A class with AfterConstruction/BeforeDestruction is made by
// create<T>(args...), which runs the virtual AfterConstruction() once the object is whole
// (so overrides of the most derived class run), and is released by destroy(p), which runs
// BeforeDestruction() before deleting it.
#include <exception>
#include <memory>
#include <type_traits>
#include <utility>

namespace ui {

class TwoPhase {
 public:
  virtual ~TwoPhase() = default;
  virtual void AfterConstruction() {}
  virtual void BeforeDestruction() {}

  // True between the end of AfterConstruction and the start of BeforeDestruction.
  bool constructed() const { return m_constructed; }
  bool destroying() const { return m_destroying; }

  // Runs BeforeDestruction once; later calls do nothing.
  void runBeforeDestruction() {
    if (m_destroying) return;
    m_destroying = true;
    BeforeDestruction();
  }

 private:
  template <class T, class... A>
  friend T* create(A&&... args);
  bool m_constructed = false;
  bool m_destroying = false;
};

// Builds a T and runs its AfterConstruction. When AfterConstruction throws, the half-made
// object is deleted and the exception goes on.
template <class T, class... A>
T* create(A&&... args) {
  static_assert(std::is_base_of_v<TwoPhase, T>, "create<T> needs a two-phase class");
  T* p = new T(std::forward<A>(args)...);
  try {
    p->AfterConstruction();
  } catch (...) {
    delete p;
    throw;
  }
  static_cast<TwoPhase*>(p)->m_constructed = true;
  return p;
}

// Runs BeforeDestruction, then deletes.
template <class T>
void destroy(T* p) {
  if (!p) return;
  static_cast<TwoPhase*>(p)->runBeforeDestruction();
  delete p;
}

// Runs destroy on the object it is given: for a std::unique_ptr of a two-phase object.
struct Destroyer {
  template <class T>
  void operator()(T* p) const { destroy(p); }
};
// A two-phase object owned by one scope, released through destroy (a dialog made, run and
// freed by one command).
template <class T>
using Owned = std::unique_ptr<T, Destroyer>;

}  // namespace ui
