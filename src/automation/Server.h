// The in-process server: live-object and lock counts behind DllCanUnloadNow.
#pragma once

namespace corvantile {

void ObjectCreated();
void ObjectDestroyed();

}  // namespace corvantile
