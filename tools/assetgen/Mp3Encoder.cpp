/*
 * Turns a mono sound into MP3 bytes in memory. Samples are limited to the range LAME expects, fed
 * to it in chunks and collected in one vector; a setup or encoding error ends the whole process
 * with status 2.
 */
#include "Mp3Encoder.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <lame/lame.h>

namespace assetgen {

std::vector<uint8_t> encodeMp3(const Sound& sound, int kbps) {
    lame_global_flags* gf = lame_init();
    lame_set_in_samplerate(gf, kSampleRate);
    lame_set_out_samplerate(gf, kSampleRate);
    lame_set_num_channels(gf, 1);
    lame_set_mode(gf, MONO);
    lame_set_brate(gf, kbps);
    lame_set_VBR(gf, vbr_off);
    lame_set_quality(gf, 5);
    lame_set_bWriteVbrTag(gf, 0);
    lame_set_write_id3tag_automatic(gf, 0);
    // LAME takes in the settings above at this call, so each must be set before it.
    if (lame_init_params(gf) < 0) {
        std::fprintf(stderr, "assetgen: lame_init_params failed\n");
        std::exit(2);
    }
    const std::vector<float>& pcm = sound.samples();
    std::vector<float> clipped(pcm.size());
    std::transform(pcm.begin(), pcm.end(), clipped.begin(),
                   [](float s) { return std::clamp(s, -1.0f, 1.0f); });
    std::vector<uint8_t> out;
    const int chunk = 8192;
    // LAME's worst case for n samples is 1.25 n + 7200 bytes; 8192 samples give 17440.
    std::vector<unsigned char> buffer(static_cast<size_t>(chunk * 5 / 4 + 7200));
    for (size_t i = 0; i < clipped.size(); i += chunk) {
        int n = static_cast<int>(std::min<size_t>(chunk, clipped.size() - i));
        int written = lame_encode_buffer_ieee_float(gf, clipped.data() + i, clipped.data() + i, n,
                                                    buffer.data(), static_cast<int>(buffer.size()));
        if (written < 0) {
            std::fprintf(stderr, "assetgen: mp3 encoding failed (%d)\n", written);
            std::exit(2);
        }
        out.insert(out.end(), buffer.begin(), buffer.begin() + written);
    }
    // LAME holds samples back between calls; without the flush the end of the sound would be
    // missing.
    int written = lame_encode_flush(gf, buffer.data(), static_cast<int>(buffer.size()));
    if (written > 0) {
        out.insert(out.end(), buffer.begin(), buffer.begin() + written);
    }
    lame_close(gf);
    return out;
}

} // namespace assetgen
