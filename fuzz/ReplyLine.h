// The reply parser on its own driven from a byte string, for the libFuzzer harness and the
// corpus replay in the unit tests: any bytes as one line, read with the context the first three
// bytes give.
//   byte 0   data selection
//   byte 1   channel mask
//   byte 2   bit 0: real-time monitoring runs
//   rest     the line, in an allocation of its own length (a read past it is a finding)
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "link/ReplyParser.h"

namespace reply_line {

struct Outcome {
    int replies = 0;
    std::string problem;  // empty when every invariant held
};

inline Outcome run(const uint8_t *data, std::size_t size) {
    Outcome out;
    if (size < 3) return out;
    const ReplyContext context{data[0], data[1], (data[2] & 1) != 0};
    const std::vector<char> line(data + 3, data + size);
    ReplyParser parser({line.data(), line.size()});
    while (const std::optional<Reply> reply = parser.next(context)) {
        // Every reply takes at least one character or ends the line.
        if (++out.replies > static_cast<int>(kReplyLineMax) + 1) {
            out.problem = "the line never ends";
            return out;
        }
        for (std::string_view text :
             {reply->identify.identifier, reply->identify.modelCode, reply->identify.version})
            if (text.size() > kTokenMaxLength) out.problem = "text longer than a token";
        for (int32_t v : reply->channels.values)
            if (v < -kNumberLimit || v > kNumberLimit) out.problem = "value beyond the clamp";
        if (reply->channels.present >> kReplyChannels != 0)
            out.problem = "value in no channel slot";
        if (reply->kind != ReplyKind::Record && reply->kind != ReplyKind::Reading &&
            reply->channels.present != 0)
            out.problem = "values in a reply that has none";
        if (!out.problem.empty()) return out;
    }
    return out;
}

}  // namespace reply_line
