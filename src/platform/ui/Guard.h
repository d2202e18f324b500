#pragma once

#include <QMetaObject>
#include <QObject>
#include <cstddef>
#include <exception>
#include <functional>
#include <tuple>
#include <type_traits>
#include <utility>

namespace ui {

// Every handler a window runs from Qt's event loop (clicks, key presses, focus changes, dataset
// notifications shown on screen) runs through the guard: an exception must never unwind through
// Qt's code. db::Abort, the silent abandon, stops the handler and shows nothing; any other error
// goes to the application-wide handler.
using ErrorHandler = std::function<void(const std::exception& error)>;

// The handler errors are routed to. An empty handler restores the default, which shows the error's
// text as an error message through the current Interaction.
void setErrorHandler(ErrorHandler handler);
const ErrorHandler& errorHandler();

// Routes one caught error as the guard would: Abort is dropped, anything else reaches the
// application-wide handler. Never throws (an error raised by the handler itself is dropped).
void reportError(const std::exception& error) noexcept;

// Runs `action`; returns true when it completed, false when it raised (the error already routed).
bool guard(const std::function<void()>& action) noexcept;

namespace detail {

template <typename F, typename Tuple, std::size_t... I>
constexpr bool callableWithFirst(std::index_sequence<I...>) {
    return std::is_invocable_v<F&, std::tuple_element_t<I, Tuple>...>;
}

// Calls `f` with as many of the leading signal arguments as it takes (Qt's own rule for slots).
template <typename F, typename Tuple, std::size_t N>
void callWithLeading(F& f, Tuple& args) {
    if constexpr (callableWithFirst<F, Tuple>(std::make_index_sequence<N>{})) {
        [&]<std::size_t... I>(std::index_sequence<I...>) { std::invoke(f, std::get<I>(args)...); }
        (std::make_index_sequence<N>{});
    } else if constexpr (N == 0) {
        static_assert(N != 0, "the handler cannot be called with the signal's arguments");
    } else {
        callWithLeading<F, Tuple, N - 1>(f, args);
    }
}

}  // namespace detail

namespace detail {

// Qt's private signals end with a tag argument that carries nothing; handlers never see it. (The
// injected class name makes the private tag type nameable from here.)
template <class T, class = void>
inline constexpr bool isPrivateSignalTag = false;
template <class T>
inline constexpr bool isPrivateSignalTag<T, std::enable_if_t<std::is_class_v<class T::QPrivateSignal>>> =
    true;

template <typename... Args>
constexpr std::size_t handedArgumentCount() {
    if constexpr (sizeof...(Args) == 0) {
        return 0;
    } else {
        using Last = std::tuple_element_t<sizeof...(Args) - 1, std::tuple<Args...>>;
        return sizeof...(Args) - (isPrivateSignalTag<std::decay_t<Last>> ? 1 : 0);
    }
}

template <typename Tuple, typename Functor, std::size_t... I>
auto guardedSlot(Functor functor, std::index_sequence<I...>) {
    return [f = std::move(functor)](std::tuple_element_t<I, Tuple>... args) mutable {
        guard([&] {
            auto tuple = std::forward_as_tuple(args...);
            callWithLeading<Functor, decltype(tuple), sizeof...(I)>(f, tuple);
        });
    };
}

}  // namespace detail

// QObject::connect for handlers: the functor runs through the guard. It may take the signal's
// leading arguments or none, as with Qt. `context` ends the connection when it is destroyed.
template <typename Sender, typename R, typename SignalClass, typename... SignalArgs, typename Functor>
QMetaObject::Connection connectGuarded(const Sender* sender, R (SignalClass::*signal)(SignalArgs...),
                                       const QObject* context, Functor functor) {
    constexpr std::size_t n = detail::handedArgumentCount<SignalArgs...>();
    return QObject::connect(
        sender, signal, context,
        detail::guardedSlot<std::tuple<SignalArgs...>>(std::move(functor), std::make_index_sequence<n>{}));
}

}  // namespace ui
