// The Qt application object the library needs for fonts and images. A host that has one keeps
// it; otherwise it is made on first use and lives as long as the process.
#pragma once

namespace corvantile {

// True when the host asked for no windows (QUENDRIK_UI=headless) or has no display at all.
bool HeadlessRequested();

// What a new application object needs first: a private runtime folder when the session has
// none, and Qt's offscreen platform when headless.
void PrepareApplicationEnvironment();

// For programs that use only the core (no windows): makes a QGuiApplication when the process
// has no application object. Safe to call any number of times.
void EnsureGuiApplication();

}  // namespace corvantile
