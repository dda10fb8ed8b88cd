// Message maps as plain tables: each class that handles window messages lists
// them in a static array of MessageMapEntry rows and links that array to its
// base class's map. Dispatch walks the most derived map first, so a derived
// class can take over a message or command that its base also maps.
#pragma once

#include <windows.h>

#include <cstddef>

class CCmdTarget;

// Unpacks the message parameters and calls one member handler.
using MessageThunk = bool (*)(CCmdTarget& target, WPARAM wParam, LPARAM lParam, LRESULT& result);

struct MessageMapEntry {
  UINT message;
  UINT notifyCode;  // WM_COMMAND rows only: HIWORD(wParam)
  UINT id;          // WM_COMMAND rows only: LOWORD(wParam)
  MessageThunk thunk;
};

struct MessageMap {
  const MessageMap* base;  // searched when no row here matches; null at the root
  const MessageMapEntry* entries;
  std::size_t count;
};

namespace message_map_detail {

template <class MemberPointer>
struct HandlerClass;

template <class Class, class Function>
struct HandlerClass<Function Class::*> {
  using type = Class;
};

// The object that declared Handler; the map of that class (or of a class
// derived from it) is the only one that names Handler, so the cast is exact.
template <auto Handler>
auto& HandlerOwner(CCmdTarget& target) {
  using Class = typename HandlerClass<decltype(Handler)>::type;
  return static_cast<Class&>(target);
}

}  // namespace message_map_detail

// WM_COMMAND with notification code 0: a menu command, an accelerator or a
// button click (BN_CLICKED is 0 as well). Handler: void ().
template <auto Handler>
constexpr MessageMapEntry MapCommand(UINT id) {
  return {WM_COMMAND, 0, id, [](CCmdTarget& target, WPARAM, LPARAM, LRESULT&) {
            (message_map_detail::HandlerOwner<Handler>(target).*Handler)();
            return true;
          }};
}

// A push button's click. Handler: void ().
template <auto Handler>
constexpr MessageMapEntry MapButtonClicked(UINT id) {
  return MapCommand<Handler>(id);
}

// WM_SYSCOMMAND. Handler: void (UINT command, LPARAM lParam).
template <auto Handler>
constexpr MessageMapEntry MapSysCommand() {
  return {WM_SYSCOMMAND, 0, 0, [](CCmdTarget& target, WPARAM wParam, LPARAM lParam, LRESULT&) {
            (message_map_detail::HandlerOwner<Handler>(target).*Handler)(static_cast<UINT>(wParam),
                                                                         lParam);
            return true;
          }};
}

// WM_PAINT. Handler: void ().
template <auto Handler>
constexpr MessageMapEntry MapPaint() {
  return {WM_PAINT, 0, 0, [](CCmdTarget& target, WPARAM, LPARAM, LRESULT&) {
            (message_map_detail::HandlerOwner<Handler>(target).*Handler)();
            return true;
          }};
}

// WM_QUERYDRAGICON. Handler: HCURSOR ().
template <auto Handler>
constexpr MessageMapEntry MapQueryDragIcon() {
  return {WM_QUERYDRAGICON, 0, 0, [](CCmdTarget& target, WPARAM, LPARAM, LRESULT& result) {
            result = reinterpret_cast<LRESULT>(
                (message_map_detail::HandlerOwner<Handler>(target).*Handler)());
            return true;
          }};
}

// WM_TIMER. Handler: void (UINT_PTR timerId).
template <auto Handler>
constexpr MessageMapEntry MapTimer() {
  return {
      WM_TIMER, 0, 0, [](CCmdTarget& target, WPARAM wParam, LPARAM, LRESULT&) {
        (message_map_detail::HandlerOwner<Handler>(target).*Handler)(static_cast<UINT_PTR>(wParam));
        return true;
      }};
}

// Any message, its parameters as they come. Handler: LRESULT (WPARAM, LPARAM).
template <auto Handler>
constexpr MessageMapEntry MapMessage(UINT message) {
  return {message, 0, 0, [](CCmdTarget& target, WPARAM wParam, LPARAM lParam, LRESULT& result) {
            result = (message_map_detail::HandlerOwner<Handler>(target).*Handler)(wParam, lParam);
            return true;
          }};
}

// WM_COMMAND with a control's notification code (CBN_SELCHANGE,
// EN_CHANGE, ...). Handler: void ().
template <auto Handler>
constexpr MessageMapEntry MapCommandNotify(UINT id, UINT notifyCode) {
  return {WM_COMMAND, notifyCode, id, [](CCmdTarget& target, WPARAM, LPARAM, LRESULT&) {
            (message_map_detail::HandlerOwner<Handler>(target).*Handler)();
            return true;
          }};
}
