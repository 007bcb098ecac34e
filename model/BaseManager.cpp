/*
 * Keeps the owner pointer without reading it; derived services override Init.
 */
#include "model/BaseManager.h"

namespace Tintora1 {

BaseManager::BaseManager(GlobalControl* globalControl) : globalControl(globalControl) {}

BaseManager::~BaseManager() = default;

void BaseManager::Init() {}

} // namespace Tintora1
