// The volume service the tests talk to: GIO's real code against the test volume monitor module
// (TestVolumeMonitor.c, driven by the control file named in CORVANE_TEST_VOLUMES), and udev's
// answer for the fake device nodes it lists.
#pragma once

#include <cstdlib>
#include <string>

#include "platform/Volumes.h"

namespace testsupport {

// GIO reads the module folder once, at its first use in the process: this is set before main.
inline const bool kTestVolumeModules = [] {
    setenv("GIO_MODULE_DIR", CORVANE_TEST_GIO_MODULES, 1);
    return true;
}();

// Device nodes with "psp" in them are PSPs, any other is a USB stick of another make.
inline platform::cDeviceIdentity FakeUdev(const std::string& devnode) {
    platform::cDeviceIdentity id;
    id.known = true;
    id.usb = id.removable = true;
    if (devnode.find("psp") != std::string::npos) {
        id.mediaPlayer = "sony_psp";
        id.usbVendorId = "054c";
    } else {
        id.vendor = "Generic";
        id.model = "Flash Disk";
    }
    return id;
}

}  // namespace testsupport
