// Feeds arbitrary bytes to both ends of the capture worker's pipes: the application's frame reader
// (split into chunks by the input's own first byte) with the message and audio decoders behind it,
// and the worker's line splitter with the command decoder.

#include "audio/OstrelAudioCore/AudioWorkerProtocol.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace ostrel::audio;
    if (size == 0)
        return 0;
    const std::size_t chunk = 1 + data[0] * 97u;
    AudioWorkerTransportBuffer transport;
    for (std::size_t at = 1; at < size; at += chunk) {
        const std::size_t n = std::min(chunk, size - at);
        try {
            for (const auto &packet : transport.append(data + at, n)) {
                if (packet.kind == AudioWorkerTransportBuffer::Packet::Kind::audio) {
                    const auto frame = LiveAudioWire::decodePipePayload(packet.payload);
                    // What decodes must encode back to the same bytes.
                    if (LiveAudioWire::encodePipePayload(frame) != packet.payload)
                        __builtin_trap();
                } else {
                    const auto message = AudioWorkerMessage::fromJson(
                        std::string_view(reinterpret_cast<const char *>(packet.payload.data()), packet.payload.size()));
                    // A message that reads writes again and reads back the same.
                    std::string text;
                    try {
                        text = message.toJson();
                    } catch (const std::exception &) {
                        continue; // a value that is not finite is never written
                    }
                    if (!(AudioWorkerMessage::fromJson(text) == message))
                        __builtin_trap();
                }
            }
        } catch (const std::exception &) {
            break;
        }
    }

    std::string pending(reinterpret_cast<const char *>(data), size);
    try {
        for (const auto &line : takeWorkerCommandLines(pending)) {
            try {
                const auto command = AudioWorkerCommand::fromJson(line);
                if (!(AudioWorkerCommand::fromJson(command.toJsonLine()) == command))
                    __builtin_trap();
            } catch (const std::exception &) {
                // a line that is not a command is refused; only a crash or a changed round trip is a finding
            }
        }
    } catch (const std::exception &) {
        // as above, for the reader's own refusals
    }
    return 0;
}
