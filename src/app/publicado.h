#pragma once

#include <atomic>
#include <memory>
#include <utility>

// A value written whole on the UI thread and read from the tray thread without tearing:
// every write publishes a new immutable copy, readers take a reference to one of them.
template <class T>
class Publicado {
public:
    Publicado() : v_(std::make_shared<const T>()) {}
    Publicado(T x) : v_(std::make_shared<const T>(std::move(x))) {}
    Publicado(const Publicado&) = delete;
    Publicado& operator=(const Publicado&) = delete;

    Publicado& operator=(T x) {
        v_.store(std::make_shared<const T>(std::move(x)), std::memory_order_release);
        return *this;
    }
    std::shared_ptr<const T> ler() const { return v_.load(std::memory_order_acquire); }
    T valor() const { return *ler(); }
    operator T() const { return valor(); }

private:
    std::atomic<std::shared_ptr<const T>> v_;
};
