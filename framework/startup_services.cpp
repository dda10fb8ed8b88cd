/*
 * Holds the single default visual manager, null until one is set.
 */
#include "framework/startup_services.h"

std::unique_ptr<CMFCVisualManager> CMFCVisualManager::defaultManager_;
