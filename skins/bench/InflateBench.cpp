// Inflate throughput of TInflater beside zlib's inflate and libdeflate on the
// same raw Deflate streams (made by zlib at levels 1, 6 and 9, and with fixed
// codes at level 6). Prints MB/s of decoded output and the ratios; checks
// every decoder's output first. Ratios are of speed: above 1 is faster.
//   inflate_bench [--goals] [file...]   (files are added to the built-in
//   inputs; --goals measures only the inputs marked as goals)
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "Inflate.h"

namespace {

std::string Text(std::size_t n) {
  static const char* words[] = {"the", "of", "and", "to", "a", "in", "skin", "player", "window", "button",
                                "volume", "playlist", "position", "is", "that", "for", "with", "as", "when",
                                "on", "be", "by", "file", "each", "its", "from", "or", "not", "it", "are"};
  std::mt19937 rng(1);
  std::string s;
  while (s.size() < n) {
    // Zipf-like: low indices far more often.
    const std::size_t i = static_cast<std::size_t>(std::pow(rng() % 1000 / 1000.0, 2.5) * 30);
    s += words[i];
    s += rng() % 12 == 0 ? ".\n" : " ";
  }
  s.resize(n);
  return s;
}

// Records of small integers and names: typical of binary resources.
std::string Records(std::size_t n) {
  std::mt19937 rng(2);
  std::string s;
  std::uint32_t counter = 0;
  while (s.size() < n) {
    counter += rng() % 7;
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>(counter >> (8 * i)));
    const std::uint32_t v = rng() % 300;
    s.push_back(static_cast<char>(v));
    s.push_back(static_cast<char>(v >> 8));
    s += "item_";
    s += std::to_string(rng() % 500);
    s.push_back('\0');
  }
  s.resize(n);
  return s;
}

// A picture-like byte plane: smooth gradients with noise.
std::string Pixels(std::size_t n) {
  std::mt19937 rng(3);
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t x = i % 1024, y = i / 1024;
    s[i] = static_cast<char>((x / 4 + y / 8 + (rng() % 4 == 0 ? rng() % 16 : 0)) & 0xFF);
  }
  return s;
}

std::string RawDeflate(const std::string& data, int level, int strategy) {
  z_stream z{};
  deflateInit2(&z, level, Z_DEFLATED, -15, 8, strategy);
  std::string out(deflateBound(&z, data.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// Levels of zlib's default strategy, and level 6 with fixed codes only.
struct TSetting {
  const char* label;
  int level, strategy;
};
const TSetting kSettings[] = {
    {"1", 1, Z_DEFAULT_STRATEGY}, {"6", 6, Z_DEFAULT_STRATEGY}, {"9", 9, Z_DEFAULT_STRATEGY}, {"6F", 6, Z_FIXED}};

using TDecoder = std::function<bool(const std::string& in, std::string& out)>;

// Processor time of this thread: on a busy machine it leaves out the time
// the thread waits for a processor.
double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// MB/s of output of each decoder from its fastest run: many short runs, the
// decoders taking turns, so that a busy machine slows them alike, timed by
// the thread's processor time. Each call decodes into a buffer of its own
// filled with "?" bytes, as the ZIP reader hands it over; the filling is
// not timed.
std::vector<double> Throughputs(const std::vector<const TDecoder*>& decoders, const std::string& in,
                                std::size_t outSize) {
  // Repetitions per timed run: at least about a millisecond of work.
  const std::size_t reps = std::max<std::size_t>(1, (1 << 20) / std::max<std::size_t>(outSize, 1));
  std::vector<std::string> outs(reps);
  std::vector<double> fastest(decoders.size(), 1e30);
  for (int round = 0; round < 40; ++round) {
    for (std::size_t d = 0; d < decoders.size(); ++d) {
      for (std::string& out : outs) out.assign(outSize, '?');
      const double start = ThreadSeconds();
      for (std::size_t r = 0; r < reps; ++r) (*decoders[d])(in, outs[r]);
      const double seconds = ThreadSeconds() - start;
      fastest[d] = std::min(fastest[d], seconds);
    }
  }
  std::vector<double> mbs;
  for (double s : fastest) mbs.push_back(static_cast<double>(outSize * reps) / s / 1e6);
  return mbs;
}

} // namespace

int main(int argc, char** argv) {
  std::vector<std::pair<std::string, std::string>> inputs = {
      {"text", Text(10 << 20)},
      {"records", Records(10 << 20)},
      {"pixels", Pixels(1 << 20)},
      {"text, 16 KB (a skin member)", Text(16 << 10)},
  };
  // The inputs the decoder is to be at least as fast as libdeflate on.
  auto goal = [](const std::string& name, const std::string& level) {
    return (name == "text" && level == "6") || (name == "records" && level == "9") ||
           (name == "pixels" && level == "6") || (name.rfind("text, 16 KB", 0) == 0 && (level == std::string("6") || level == std::string("9")));
  };
  bool goalsOnly = false;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--goals") {
      goalsOnly = true;
      continue;
    }
    std::ifstream f(argv[i], std::ios::binary);
    inputs.emplace_back(argv[i], std::string(std::istreambuf_iterator<char>(f), {}));
  }

  z_stream z{};
  inflateInit2(&z, -15);
  libdeflate_decompressor* ld = libdeflate_alloc_decompressor();

  const TDecoder own = [](const std::string& in, std::string& out) {
    return TInflater().InflateOverFill(in.data(), out.data(), in.size(), out.size(), '?') ==
           TInflateResult::Success;
  };
  const TDecoder zlib = [&z](const std::string& in, std::string& out) {
    inflateReset(&z);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    return inflate(&z, Z_FINISH) == Z_STREAM_END;
  };
  const TDecoder libdeflate = [ld](const std::string& in, std::string& out) {
    return libdeflate_deflate_decompress(ld, in.data(), in.size(), out.data(), out.size(), nullptr) ==
           LIBDEFLATE_SUCCESS;
  };

  std::printf("%-28s %5s %9s %9s %9s %11s %8s %8s\n", "input", "level", "MB", "ratio", "own MB/s",
              "zlib MB/s", "libdefl", "own/zlib");
  double sumLog = 0, sumLogLd = 0, worstGoal = 1e30;
  int count = 0;
  for (const auto& [name, data] : inputs) {
    for (const auto& [level, zlevel, strategy] : kSettings) {
      const bool isGoal = goal(name, level);
      if (goalsOnly && !isGoal) continue;
      const std::string packed = RawDeflate(data, zlevel, strategy);
      const std::vector<const TDecoder*> decoders = {&own, &zlib, &libdeflate};
      for (const TDecoder* d : decoders) {
        std::string out(data.size(), '?');
        if (!(*d)(packed, out) || out != data) {
          std::printf("%s level %s: a decoder failed\n", name.c_str(), level);
          return 1;
        }
      }
      const std::vector<double> mbs = Throughputs(decoders, packed, data.size());
      const double o = mbs[0], zl = mbs[1], ld2 = mbs[2];
      std::printf("%-28.28s %5s %9.2f %9.3f %9.0f %11.0f %8.0f %8.2f   own/libdeflate %.2f%s\n", name.c_str(),
                  level, data.size() / 1e6, static_cast<double>(packed.size()) / data.size(), o, zl, ld2,
                  o / zl, o / ld2, isGoal ? "  (goal)" : "");
      sumLog += std::log(o / zl);
      sumLogLd += std::log(o / ld2);
      if (isGoal) worstGoal = std::min(worstGoal, o / ld2);
      ++count;
    }
  }
  std::printf("geometric mean own/zlib: %.2f, own/libdeflate: %.2f; lowest own/libdeflate of the goals: %.2f\n",
              std::exp(sumLog / count), std::exp(sumLogLd / count), worstGoal);
  libdeflate_free_decompressor(ld);
  inflateEnd(&z);
  return 0;
}
