// PARAM.SFO comes from the stick: any bytes must read without a fault, from memory and from a
// file.
#include <unistd.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "media/ParamSfo.h"
#include "platform/Text.h"

using namespace media;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes(data, data + size);
    cParamSfo memory;
    memory.ReadBytes(bytes.data(), bytes.size());

    static std::string path;
    if (path.empty()) {
        char name[] = "/tmp/fuzz-paramsfo-XXXXXX";
        int fd = mkstemp(name);
        if (fd < 0) return 0;
        close(fd);
        path = name;
        std::atexit([] { unlink(path.c_str()); });
    }
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        if (size) std::fwrite(data, 1, size, f);
        std::fclose(f);
        cParamSfo file;
        file.Read(platform::FromUtf8(path).c_str());
    }
    return 0;
}
