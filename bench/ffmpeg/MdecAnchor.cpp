/*
 * Turns one of our coded pictures into a packet that FFmpeg's decoder reads, and runs that decoder
 * and a scaler to get an RGB565 picture. The recoding first undoes our entropy coding into 16-bit
 * words, then walks them block by block and writes them again through a bit writer and a reverse
 * code table. The decoder object holds one packet and one reusable frame; a packet must be set
 * before decoding, and can then be decoded repeatedly. The scaler is made at the first decoded
 * frame, because only that frame tells the source pixel format.
 */
#include "bench/ffmpeg/MdecAnchor.h"

#include "frontend/movie/MovieBitstream.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

#include <array>
#include <cstdlib>
#include <cstring>

namespace {

// Bits most significant first into 16-bit little-endian words, as both bitstreams keep them.
struct BitWriter
{
    std::vector<uint8_t> bytes;
    uint32_t pending = 0;
    int count = 0;

    void Bits(uint32_t value, int n)
    {
        // The first bit written ends up as bit 15 of its word, so it lands in the second of the
        // two bytes.
        for (int i = n - 1; i >= 0; --i) {
            pending = pending << 1 | ((value >> i) & 1);
            if (++count == 16) {
                Word(uint16_t(pending));
                pending = 0;
                count = 0;
            }
        }
    }
    // Goes straight to the bytes, past any pending bits, so outside callers may use it only while
    // count is 0, as the header does.
    void Word(uint16_t w)
    {
        bytes.push_back(uint8_t(w));
        bytes.push_back(uint8_t(w >> 8));
    }
    void Flush()
    {
        // Pads with zeros up to a whole word: 5 pending bits get 11 more, and none are added on a
        // word boundary.
        while (count != 0) {
            Bits(0, 1);
        }
    }
};

// Finds the code for a word of 6 bits run and 10 bits signed level, or -1 when it must be escaped.
// For 0x0BFF the run is 2 and the level 1023 - 1024 = -1, looked up as magnitude 1; the caller
// writes the sign.
int CodeIndex(uint16_t word)
{
    static const auto table = [] {
        std::array<std::array<int16_t, 41>, 32> t;
        for (auto& row : t) {
            row.fill(-1);
        }
        for (size_t i = 0; i < kMovVlcCodes.size(); ++i) {
            t[kMovVlcCodes[i].run][kMovVlcCodes[i].level] = int16_t(i);
        }
        return t;
    }();
    const int run = word >> 10;
    int level = word & 0x3FF;
    level = level >= 512 ? level - 1024 : level;
    const int magnitude = std::abs(level);
    if (run >= 32 || magnitude < 1 || magnitude > 40) {
        return -1;
    }
    return table[size_t(run)][size_t(magnitude)];
}

} // namespace

std::vector<uint8_t> MdecAnchor_Recode(const uint8_t* part, size_t size, int macroblocks, uint16_t qscale)
{
    // Room for 65 words in each of the six blocks of a macroblock: 300 macroblocks take 117000,
    // plus 8 spare.
    std::vector<uint16_t> words(size_t(macroblocks) * 6 * 65 + 8);
    const MovVlcResult decoded = MOV_VlcDecode(part, size, words.data(), words.size());
    if (!decoded.complete) {
        return {};
    }
    const uint16_t* at = words.data();
    const uint16_t* end = words.data() + decoded.words;
    // Each block as a span of words: the DC word, the coefficient words, the end of block.
    auto nextBlock = [&](const uint16_t*& from, const uint16_t*& to) {
        if (at >= end || (*at & 1)) {
            return false; // out of words, or a refined block the anchor cannot code
        }
        // The span starts at the DC word and ends one past the end marker, so the marker is its
        // last word.
        from = at++;
        while (at < end && *at != kMovEndOfBlock) {
            ++at;
        }
        if (at >= end) {
            return false;
        }
        to = ++at;
        return true;
    };
    BitWriter out;
    out.Word(uint16_t(decoded.words / 2));
    out.Word(0x3800);
    out.Word(qscale);
    out.Word(2);
    for (int m = 0; m < macroblocks; ++m) {
        // All six spans are collected before anything is written, since block 1 goes out ahead of
        // block 0.
        const uint16_t* from[6];
        const uint16_t* to[6];
        for (int b = 0; b < 6; ++b) {
            if (!nextBlock(from[b], to[b])) {
                return {};
            }
        }
        for (int b : {1, 0, 2, 3, 4, 5}) {
            // The DC field is 11 bits with the refine flag at the bottom; the anchor's is the value / 2 in 10.
            const int32_t dc = int32_t(int16_t(uint16_t(*from[b] << 5))) >> 5;
            // Only the low 11 bits of the DC word count, sign-extended: 0x07FC gives -4, halved to
            // -2 and written as 0x3FE.
            out.Bits(uint32_t(dc >> 1) & 0x3FF, 10);
            // Stops short of the marker, which gets its own code after the loop.
            for (const uint16_t* w = from[b] + 1; w + 1 < to[b]; ++w) {
                if (const int code = CodeIndex(*w); code >= 0) {
                    out.Bits(kMovVlcCodes[size_t(code)].bits, kMovVlcCodes[size_t(code)].length);
                    out.Bits((*w & 0x200) ? 1 : 0, 1);
                } else {
                    out.Bits(kMovEscapeCode, kMovEscapeLength);
                    out.Bits(*w, 16);
                }
            }
            out.Bits(kMovEndOfBlockCode, kMovEndOfBlockLength);
        }
    }
    out.Flush();
    return out.bytes;
}

MdecAnchor::MdecAnchor(int w, int h) : width(w), height(h)
{
    // The decoder's full-range picture makes the scaler warn once per context; the figures do not need it.
    av_log_set_level(AV_LOG_ERROR);
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MDEC);
    if (!codec) {
        return;
    }
    context = avcodec_alloc_context3(codec);
    if (!context) {
        return;
    }
    context->width = w;
    context->height = h;
    // With frame threads a decoder may hold pictures back, while Decode expects one straight after
    // each packet.
    context->thread_count = 1;
    if (avcodec_open2(context, codec, nullptr) < 0) {
        // Also nulls the pointer, so Ok reports the failure.
        avcodec_free_context(&context);
        return;
    }
    packet = av_packet_alloc();
    frame = av_frame_alloc();
}

MdecAnchor::~MdecAnchor()
{
    sws_freeContext(scaler);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&context);
}

bool MdecAnchor::SetPacket(const std::vector<uint8_t>& bytes)
{
    if (!Ok() || bytes.empty()) {
        return false;
    }
    av_packet_unref(packet);
    // FFmpeg's own buffer carries the padding its decoders may read past the end, which the vector
    // does not have.
    if (av_new_packet(packet, int(bytes.size())) < 0) {
        return false;
    }
    std::memcpy(packet->data, bytes.data(), bytes.size());
    return true;
}

bool MdecAnchor::Decode(uint16_t* out)
{
    if (!Ok() || avcodec_send_packet(context, packet) < 0 || avcodec_receive_frame(context, frame) < 0) {
        return false;
    }
    if (!scaler) {
        scaler = sws_getContext(width, height, AVPixelFormat(frame->format), 2 * width, 2 * height,
                                AV_PIX_FMT_RGB565LE, SWS_POINT, nullptr, nullptr, nullptr);
        if (!scaler) {
            av_frame_unref(frame);
            return false;
        }
    }
    uint8_t* planes[1] = {reinterpret_cast<uint8_t*>(out)};
    const int pitch[1] = {4 * width};
    const int rows = sws_scale(scaler, frame->data, frame->linesize, 0, height, planes, pitch);
    av_frame_unref(frame);
    return rows == 2 * height;
}
