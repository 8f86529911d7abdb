// Whether the bytes of a file named logo.gif are one picture and nothing
// more: a GIF, PNG or JPEG followed block by block, as its bytes come, to its
// end marker. A copy of the virus hidden behind a real image header (the
// header, then a VLX or AutoLISP) is no picture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace scan {

class ImageCheck {
public:
    // True when the head starts with a GIF, PNG or JPEG signature.
    static bool Starts(const std::string& head);

    void Feed(const char* data, std::size_t n);
    // The picture ended at its end marker and only NUL bytes follow it.
    bool Whole() const { return state_ == State::End; }

private:
    enum class State {
        Signature,
        GifScreen,    // logical screen descriptor
        Skip,         // skipping skip_ bytes, then next_
        GifBlock,     // block introducer
        GifLabel,     // extension label
        GifImage,     // image descriptor
        GifCodeSize,  // LZW minimum code size
        GifSubBlock,  // sub-block size
        PngChunk,     // length and type
        JpegMarker,   // 0xFF
        JpegCode,     // the marker's code
        JpegLength,   // a segment's length
        JpegData,     // entropy-coded data after SOS
        JpegDataFF,   // 0xFF inside it
        End,
        Bad,
    };
    void Byte(unsigned char c);
    void SkipThen(std::uint64_t n, State next);

    State state_ = State::Signature;
    State next_ = State::Bad;
    std::uint64_t skip_ = 0;
    std::string field_;  // the bytes of a fixed-size field being read
};

}  // namespace scan
