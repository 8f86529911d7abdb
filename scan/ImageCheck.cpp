/*
 * Checks, chunk by chunk as bytes arrive through Feed, that a stream is exactly one GIF, PNG or
 * JPEG picture followed to its end marker, with only NUL bytes after it. Feed passes each byte to
 * Byte, a state machine on state_, except in the Skip state, where it jumps over a whole run
 * counted by skip_. Byte gathers fixed-size fields in field_, chooses the next state, and calls
 * SkipThen to pass over colour tables, sub-blocks, PNG chunk bodies and JPEG segments. Bad is
 * final, and Whole is true only in End.
 */
#include "scan/ImageCheck.h"

#include <algorithm>

namespace scan {

namespace {

const std::string kGif87 = "GIF87a", kGif89 = "GIF89a";
const std::string kPng("\x89PNG\r\n\x1a\n", 8);
const std::string kJpeg("\xFF\xD8", 2);

// Reads the four bytes at at..at+3 as a big-endian 32-bit value, and the caller must have four
// bytes there. Each byte is made unsigned first so that a byte such as 0x89 is not sign-extended
// into the higher bits.
std::uint32_t BigEndian(const std::string& b, size_t at) {
    return static_cast<std::uint32_t>(
        static_cast<unsigned char>(b[at]) << 24 | static_cast<unsigned char>(b[at + 1]) << 16 |
        static_cast<unsigned char>(b[at + 2]) << 8 | static_cast<unsigned char>(b[at + 3]));
}

// A GIF colour table's size from its packed field.
std::uint64_t TableBytes(unsigned char packed) {
    // The high bit flags a table, and the low three bits k give 2^(k+1) entries of three bytes
    // each: k = 7 gives 3 << 8 = 768 bytes, and k = 0 gives 6.
    return packed & 0x80 ? 3ull << ((packed & 7) + 1) : 0;
}

}  // namespace

bool ImageCheck::Starts(const std::string& head) {
    // compare with a head shorter than the signature compares only what exists and does not match.
    // JPEG also needs a third byte of 0xFF, the start of the first marker after its two-byte
    // signature.
    for (const std::string* magic : {&kGif87, &kGif89, &kPng})
        if (head.compare(0, magic->size(), *magic) == 0) return true;
    return head.size() >= 3 && head.compare(0, 2, kJpeg) == 0 &&
           static_cast<unsigned char>(head[2]) == 0xFF;
}

// A zero count goes straight to next, so Skip is entered only with skip_ positive, and Feed relies
// on that to make progress.
void ImageCheck::SkipThen(std::uint64_t n, State next) {
    skip_ = n;
    next_ = next;
    state_ = n ? State::Skip : next;
}

void ImageCheck::Feed(const char* data, std::size_t n) {
    // Bad is final, so the loop stops as soon as the data fails.
    for (std::size_t i = 0; i < n && state_ != State::Bad; ++i) {
        if (state_ == State::Skip) {
            // Whole runs at once: colour tables, image data, chunks.
            const std::uint64_t take = std::min<std::uint64_t>(skip_, n - i);
            skip_ -= take;
            // Minus one because the loop's ++i steps past the last skipped byte. With skip_ = 10
            // and 4 bytes left, take is 4, skip_ becomes 6, and the next Feed goes on skipping.
            i += static_cast<std::size_t>(take) - 1;
            if (skip_ == 0) state_ = next_;
            continue;
        }
        Byte(static_cast<unsigned char>(data[i]));
    }
}

void ImageCheck::Byte(unsigned char c) {
    switch (state_) {
        case State::Signature:
            // Bytes gather until one signature matches exactly, and a prefix keeps waiting. Eight
            // bytes (PNG's length) without a match is Bad. JPEG's two bytes match first, so its
            // 0xFF marker byte is read in JpegMarker.
            field_ += static_cast<char>(c);
            if (field_ == kGif87 || field_ == kGif89) {
                field_.clear();
                state_ = State::GifScreen;
            } else if (field_ == kPng) {
                field_.clear();
                state_ = State::PngChunk;
            } else if (field_ == kJpeg) {
                field_.clear();
                state_ = State::JpegMarker;
            } else if (field_.size() >= kPng.size()) {
                state_ = State::Bad;
            }
            return;
        case State::GifScreen:
            field_ += static_cast<char>(c);
            // The logical screen descriptor is seven bytes. Index 4 holds the packed flags of the
            // global colour table, which is skipped before the first block.
            if (field_.size() < 7) return;
            SkipThen(TableBytes(static_cast<unsigned char>(field_[4])), State::GifBlock);
            field_.clear();
            return;
        case State::GifBlock:
            // By the state names: extension, image descriptor, trailer. Any other introducer is
            // Bad.
            if (c == 0x21)
                state_ = State::GifLabel;
            else if (c == 0x2C)
                state_ = State::GifImage;
            else if (c == 0x3B)
                state_ = State::End;
            else
                state_ = State::Bad;
            return;
        case State::GifLabel:
            // The label byte itself is not checked. The extension's data sub-blocks follow it.
            state_ = State::GifSubBlock;
            return;
        case State::GifImage:
            field_ += static_cast<char>(c);
            // Nine descriptor bytes follow the introducer. Index 8 is the packed byte of a local
            // colour table.
            if (field_.size() < 9) return;
            SkipThen(TableBytes(static_cast<unsigned char>(field_[8])), State::GifCodeSize);
            field_.clear();
            return;
        case State::GifCodeSize:
            state_ = c <= 12 ? State::GifSubBlock : State::Bad;
            return;
        case State::GifSubBlock:
            // A zero size ends the sub-block chain. Otherwise the c data bytes are skipped and the
            // next size byte is read.
            if (c == 0)
                state_ = State::GifBlock;
            else
                SkipThen(c, State::GifSubBlock);
            return;
        case State::PngChunk: {
            field_ += static_cast<char>(c);
            // Eight bytes: a big-endian length and then a four-byte type.
            if (field_.size() < 8) return;
            const std::uint32_t length = BigEndian(field_, 0);
            const std::string type = field_.substr(4);
            field_.clear();
            if (length > 0x7FFFFFFFu) {
                state_ = State::Bad;
                return;
            }
            // Four more bytes for the CRC, summed in 64 bits. IEND's CRC is skipped before End.
            SkipThen(std::uint64_t{length} + 4, type == "IEND" ? State::End : State::PngChunk);
            return;
        }
        case State::JpegMarker:
            state_ = c == 0xFF ? State::JpegCode : State::Bad;
            return;
        case State::JpegCode:
            if (c == 0xFF) return;  // fill bytes
            // 0xD9 ends the picture. Restart markers and 0x01 carry no length. 0x00 after 0xFF is
            // no marker. Any other code is kept in field_ so that its two length bytes can follow.
            if (c == 0xD9) {
                state_ = State::End;
            } else if ((c >= 0xD0 && c <= 0xD7) || c == 0x01) {
                state_ = State::JpegMarker;
            } else if (c == 0x00) {
                state_ = State::Bad;
            } else {
                field_ = std::string(1, static_cast<char>(c));
                state_ = State::JpegLength;
            }
            return;
        case State::JpegLength: {
            field_ += static_cast<char>(c);
            // field_ holds the code and then a big-endian length that counts its own two bytes.
            // Length 0x0010 skips 14 payload bytes, and a length below 2 is Bad.
            if (field_.size() < 3) return;
            const unsigned code = static_cast<unsigned char>(field_[0]);
            const unsigned length =
                static_cast<unsigned char>(field_[1]) << 8 | static_cast<unsigned char>(field_[2]);
            field_.clear();
            if (length < 2) {
                state_ = State::Bad;
                return;
            }
            // After the start of scan come the compressed data.
            SkipThen(length - 2, code == 0xDA ? State::JpegData : State::JpegMarker);
            return;
        }
        case State::JpegData:
            // In compressed data only 0xFF can start something.
            if (c == 0xFF) state_ = State::JpegDataFF;
            return;
        case State::JpegDataFF:
            // 0xFF 0x00 is a stuffed data byte, restart markers keep the scan going, and a
            // repeated 0xFF is fill. 0xD9 ends the picture. Any other code starts a new segment
            // with its length, for example a further scan.
            if (c == 0x00 || (c >= 0xD0 && c <= 0xD7) || c == 0xFF) {
                state_ = c == 0xFF ? State::JpegDataFF : State::JpegData;
            } else if (c == 0xD9) {
                state_ = State::End;
            } else {
                field_ = std::string(1, static_cast<char>(c));
                state_ = State::JpegLength;
            }
            return;
        case State::End:
            // NUL padding is all that may follow the end marker.
            if (c != 0) state_ = State::Bad;
            return;
        // Feed handles Skip itself and never passes such a byte here, and Bad ignores everything.
        case State::Skip:
        case State::Bad:
            return;
    }
}

}  // namespace scan
