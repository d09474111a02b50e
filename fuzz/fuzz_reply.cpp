// libFuzzer harness for the reply parser on its own: any bytes as one line, read with the
// context the first three bytes give. It links none of the program and no Qt.
//   byte 0   data selection
//   byte 1   channel mask
//   byte 2   bit 0: real-time monitoring runs
//   rest     the line, in an allocation of its own length (a read past it is a finding)
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "link/ReplyParser.h"

namespace {

[[noreturn]] void broken(const char *what) {
    std::fprintf(stderr, "reply parser invariant broken: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 3) return 0;
    const ReplyContext context{data[0], data[1], (data[2] & 1) != 0};
    const std::vector<char> line(data + 3, data + size);
    ReplyParser parser({line.data(), line.size()});
    std::size_t replies = 0;
    while (const std::optional<Reply> reply = parser.next(context)) {
        // Every reply takes at least one character or ends the line.
        if (++replies > kReplyLineMax + 1) broken("the line never ends");
        for (std::string_view text :
             {reply->identify.identifier, reply->identify.modelCode, reply->identify.version})
            if (text.size() > kTokenMaxLength) broken("text longer than a token");
        for (int32_t v : reply->channels.values)
            if (v < -kNumberLimit || v > kNumberLimit) broken("value beyond the clamp");
        if (reply->channels.present >> kReplyChannels != 0) broken("value in no channel slot");
        if (reply->kind != ReplyKind::Record && reply->kind != ReplyKind::Reading &&
            reply->channels.present != 0)
            broken("values in a reply that has none");
    }
    return 0;
}
