// A PROPVARIANT that is cleared when it goes, and before each reuse.
#pragma once

#include <windows.h>
#include <propidl.h>

namespace qx::win {

class ScopedPropVariant {
 public:
  ScopedPropVariant() { ::PropVariantInit(&value_); }
  ~ScopedPropVariant() { ::PropVariantClear(&value_); }
  ScopedPropVariant(const ScopedPropVariant&) = delete;
  ScopedPropVariant& operator=(const ScopedPropVariant&) = delete;

  // Cleared, for a getter to fill.
  PROPVARIANT* Receive() {
    ::PropVariantClear(&value_);
    return &value_;
  }
  const PROPVARIANT& operator*() const { return value_; }
  const PROPVARIANT* operator->() const { return &value_; }

 private:
  PROPVARIANT value_;
};

}  // namespace qx::win
