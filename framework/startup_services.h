// Start-up services that a dialog program asks for but that this layer has
// nothing to do for: it hosts no ActiveX controls, keeps no shell item
// cache, and draws no controls of its own. They exist so the start-up reads
// as the program's design says, and are the place to grow if that changes.
#pragma once

#include <memory>

// Lets dialogs host ActiveX controls; no template here holds one.
inline void EnableControlContainer() {}

// Shell helpers for the framework's own shell-aware controls, of which this
// program uses none.
class CShellManager {};

// The look of framework-drawn controls. Only the choice is kept.
class CMFCVisualManager {
 public:
  virtual ~CMFCVisualManager() = default;

  template <class Manager>
  static void SetDefaultManager() {
    defaultManager_ = std::make_unique<Manager>();
  }
  static const CMFCVisualManager* GetInstance() { return defaultManager_.get(); }

 private:
  static std::unique_ptr<CMFCVisualManager> defaultManager_;
};

// The look of the running Windows theme.
class CMFCVisualManagerWindows : public CMFCVisualManager {};
