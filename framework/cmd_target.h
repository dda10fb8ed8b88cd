// Base of every class that receives messages or commands through a message
// map (windows and the application object).
#pragma once

#include <windows.h>

#include "framework/message_map.h"

class CCmdTarget {
 public:
  CCmdTarget() = default;
  CCmdTarget(const CCmdTarget&) = delete;
  CCmdTarget& operator=(const CCmdTarget&) = delete;
  virtual ~CCmdTarget() = default;

  // Looks the message up in this object's map chain and calls the first
  // matching handler. False when no row matches.
  bool DispatchToMap(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

 protected:
  // The map of the most derived class; classes without handlers inherit
  // their base's.
  virtual const MessageMap* GetMessageMap() const { return &messageMap; }
  static const MessageMap messageMap;
};
