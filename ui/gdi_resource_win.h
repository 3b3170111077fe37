#pragma once
// Owners for icons, bitmaps and memory device contexts, and a scoped SelectObject.
#include "core/unique_resource_win.h"

struct IconTraits {
  using Type = HICON;
  static Type Invalid() { return nullptr; }
  static void Close(Type h) { DestroyIcon(h); }
};
struct BitmapTraits {
  using Type = HBITMAP;
  static Type Invalid() { return nullptr; }
  static void Close(Type h) { DeleteObject(h); }
};
// For DCs made with CreateCompatibleDC/CreateDC (not GetDC, which needs ReleaseDC).
struct MemoryDcTraits {
  using Type = HDC;
  static Type Invalid() { return nullptr; }
  static void Close(Type h) { DeleteDC(h); }
};

using UniqueIcon = UniqueResource<IconTraits>;
using UniqueBitmap = UniqueResource<BitmapTraits>;
using UniqueMemoryDc = UniqueResource<MemoryDcTraits>;

// Selects an object into a DC and puts the previous one back when it ends, so that the
// object is free again (a bitmap cannot be used elsewhere while it is selected).
class ScopedSelection {
 public:
  ScopedSelection(HDC dc, HGDIOBJ object) : dc_(dc), previous_(dc && object ? SelectObject(dc, object) : nullptr) {}
  ~ScopedSelection() { Restore(); }
  ScopedSelection(const ScopedSelection&) = delete;
  ScopedSelection& operator=(const ScopedSelection&) = delete;

  bool Selected() const { return previous_ != nullptr && previous_ != HGDI_ERROR; }
  void Restore() {
    if (Selected()) SelectObject(dc_, previous_);
    previous_ = nullptr;
  }

 private:
  HDC dc_;
  HGDIOBJ previous_;
};
