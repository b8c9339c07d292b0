// The server's form decoder: any body decodes, and encoding then decoding gives back every byte.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "server/FormCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    const server::Form form = server::Form::parse(body);
    for (const auto& [name, value] : form.fields()) {
        if (!form.get(name)) std::abort();
        if (server::percentDecode(server::percentEncode(value), true) != value) std::abort();
    }
    if (server::percentDecode(server::percentEncode(body), false) != body) std::abort();
    return 0;
}
