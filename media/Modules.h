#pragma once

// Registers every sync module of the media library with the sync manager.
void RegisterMediaModules();
