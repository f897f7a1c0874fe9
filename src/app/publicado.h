#pragma once

#include <memory>
#include <mutex>
#include <utility>

namespace zelvik {

// A value written whole on the UI thread and read from the tray thread without tearing: every
// write publishes a new immutable copy; a reader takes a reference to one of them. The lock is
// held only to swap or copy the pointer, never while the value is used.
template <class T> class Publicado {
  public:
    Publicado() : v_(std::make_shared<const T>()) {}
    Publicado(T x) : v_(std::make_shared<const T>(std::move(x))) {}
    explicit Publicado(std::shared_ptr<const T> p) : v_(std::move(p)) {}
    Publicado(const Publicado&) = delete;
    Publicado& operator=(const Publicado&) = delete;

    Publicado& operator=(T x) {
        auto novo = std::make_shared<const T>(std::move(x));
        {
            std::lock_guard trava(m_);
            v_.swap(novo);
        }
        return *this; // `novo` now holds the old value, released here outside the lock
    }
    // Publishes a value already made (never changed afterwards) and shared with the writer.
    void publicar(std::shared_ptr<const T> novo) {
        {
            std::lock_guard trava(m_);
            v_.swap(novo);
        }
    }
    std::shared_ptr<const T> ler() const {
        std::lock_guard trava(m_);
        return v_;
    }

  private:
    mutable std::mutex m_;
    std::shared_ptr<const T> v_;
};

} // namespace zelvik
