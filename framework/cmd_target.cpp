/*
 * Searches from the most derived class's map along the base links, so a derived row wins over a
 * base one.
 */
#include "framework/cmd_target.h"

const MessageMap CCmdTarget::messageMap = {nullptr, nullptr, 0};

bool CCmdTarget::DispatchToMap(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  for (const MessageMap* map = GetMessageMap(); map != nullptr; map = map->base) {
    for (std::size_t i = 0; i < map->count; ++i) {
      const MessageMapEntry& entry = map->entries[i];
      if (entry.message != message) continue;
      if (message == WM_COMMAND &&
          (entry.id != LOWORD(wParam) || entry.notifyCode != HIWORD(wParam))) {
        continue;
      }
      // The first match ends the search, even when its thunk returns false.
      return entry.thunk(*this, wParam, lParam, result);
    }
  }
  return false;
}
