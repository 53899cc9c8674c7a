// The converter's data-parallel kernels, written once with Highway and compiled for each CPU
// target it knows (SSSE3, SSE4, AVX2, AVX-512, NEON, WebAssembly SIMD ...); the best one this
// CPU runs is chosen at run time. Whole lines, 16 items a step, or two lines of 16 items at a
// time in the two halves of 256-bit vectors where the CPU has them (the byte shuffles work within
// each 128-bit half):
//   encoding: the two nibbles of each byte looked up in a 16-byte digit table by byte shuffle,
//             then interleaved with the separators into the items;
//   decoding: the pairs and the slots after them pulled apart by byte shuffles, the digits
//             classed and turned to values by nibble lookups, every pair and slot checked,
//             nibbles packed.
// "/R" rotates each byte by its own count with one 16-bit multiply by a power of two for the
// even and one for the odd bytes: the product holds the byte shifted left in its low 8 bits and
// the bits shifted out in its high 8 bits, and the two ORed together are the rotated byte.
//
// This file is included once per target by Highway's foreach_target.h (HWY_TARGET_INCLUDE).
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "dumpex/simd.cpp"
#include "dumpex/simd.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "dumpex/convert.h"
#include "hwy/foreach_target.h"  // must come before highway.h
#include "hwy/highway.h"

HWY_BEFORE_NAMESPACE();
namespace dumpex {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET != HWY_SCALAR

using D8 = hn::Full128<std::uint8_t>;
using D16 = hn::Full128<std::uint16_t>;
using V8 = hn::Vec<D8>;
using V16 = hn::Vec<D16>;
#if HWY_CAP_GE256
using D8x2 = hn::Full256<std::uint8_t>;  // two lines of 16 items, one in each half
using D16x2 = hn::Full256<std::uint16_t>;
#endif

// Byte lookups by shuffle: each byte of indices picks a byte of table (within each 128-bit half);
// LookupBytesOr0 gives 0 where the index has its high bit set. On WebAssembly SIMD128 they are
// the one instruction i8x16.swizzle (which gives 0 for any index of 16 or more): Highway 1.0.3,
// Debian's, emulates its own lookup there byte by byte, as early engines had a faulty swizzle.
template <class V>
HWY_INLINE V LookupBytes(V table, V indices) {
#if HWY_TARGET == HWY_WASM
  return V{wasm_i8x16_swizzle(table.raw, indices.raw)};
#else
  return hn::TableLookupBytes(table, indices);
#endif
}
template <class V>
HWY_INLINE V LookupBytesOr0(V table, V indices) {
#if HWY_TARGET == HWY_WASM
  return LookupBytes(table, indices);
#else
  return hn::TableLookupBytesOr0(table, indices);
#endif
}

// The multipliers that rotate byte i of a group by (k + i) % 8 bits, left or right: the powers
// of two for the even bytes and for the odd bytes, one 16-bit lane for each pair of bytes.
template <class D>
HWY_INLINE void RotationMultipliers(D d16, int k, bool left, hn::Vec<D>& even, hn::Vec<D>& odd) {
  alignas(16) std::uint16_t evens[8];
  alignas(16) std::uint16_t odds[8];
  for (int m = 0; m < 8; ++m) {
    const int countEven = (k + 2 * m) & 7;
    const int countOdd = (k + 2 * m + 1) & 7;
    evens[m] = static_cast<std::uint16_t>(1u << (left ? countEven : (8 - countEven) & 7));
    odds[m] = static_cast<std::uint16_t>(1u << (left ? countOdd : (8 - countOdd) & 7));
  }
  even = hn::LoadDup128(d16, evens);
  odd = hn::LoadDup128(d16, odds);
}

// Each byte of v rotated left by the count whose power of two its multiplier holds.
template <class D, class W = hn::Vec<hn::Repartition<std::uint16_t, D>>>
HWY_INLINE hn::Vec<D> RotateBytes(D d, hn::Vec<D> v, W even, W odd) {
  const hn::Repartition<std::uint16_t, D> d16;
  const W words = hn::BitCast(d16, v);
  const W lowByte = hn::Set(d16, 0x00FF);
  const W evenProduct = hn::And(words, lowByte) * even;
  const W oddProduct = hn::ShiftRight<8>(words) * odd;
  const W evenBytes = hn::And(hn::Or(evenProduct, hn::ShiftRight<8>(evenProduct)), lowByte);
  const W oddBytes =
      hn::Or(hn::ShiftLeft<8>(oddProduct), hn::And(oddProduct, hn::Set(d16, 0xFF00)));
  return hn::BitCast(d, hn::Or(evenBytes, oddBytes));
}

// Stores the 16 characters of each half of v: one vector of 128 bits at first, or the two
// halves of one of 256 bits at first and second.
HWY_INLINE void StoreHalves(D8 d, V8 v, unsigned char* first, unsigned char*) {
  hn::StoreU(v, d, first);
}
#if HWY_CAP_GE256
HWY_INLINE void StoreHalves(D8x2, hn::Vec<D8x2> v, unsigned char* first, unsigned char* second) {
  const D8 d;
  hn::StoreU(hn::LowerHalf(d, v), d, first);
  hn::StoreU(hn::UpperHalf(d, v), d, second);
}
#endif

// True when one of the count bytes at p (all before end) is a CR.
HWY_INLINE bool HoldsReturn(const unsigned char* p, std::size_t count, const unsigned char* end) {
  const D8 d;
  for (std::size_t at = 0; at < count; at += 16) {
    const std::size_t chunk = count - at < 16 ? count - at : 16;
    V8 v;
    if (end - (p + at) >= 16) {
      v = hn::LoadU(d, p + at);
    } else {
      alignas(16) std::uint8_t padded[16] = {};
      std::memcpy(padded, p + at, chunk);
      v = hn::Load(d, padded);
    }
    if (!hn::AllFalse(d, hn::And(hn::FirstN(d, chunk), hn::Eq(v, hn::Set(d, '\r'))))) return true;
  }
  return false;
}

// Where each character of the text of 16 items comes from, for the W vectors of 16 characters
// that text fills: a digit from the pairs of items 0-7 (Low) or 8-15 (High), each pair the high
// digit then the low one, or a fixed character of the item (0x80 in the indices: none).
struct alignas(16) Placement {
  std::uint8_t FromLow[16];
  std::uint8_t FromHigh[16];
  std::uint8_t Fixed[16];
  bool UsesLow;
  bool UsesHigh;
};

template <DumpForm F>
constexpr std::size_t kWidth = F == DumpForm::kPlain    ? 3
                               : F == DumpForm::kDollar ? 4
                                                        : 6;

template <DumpForm F>
constexpr std::array<Placement, kWidth<F>> MakePlacements() {
  // The item with H and L for its digits (the separator after it included).
  constexpr const char* item = F == DumpForm::kPlain    ? "HL "
                               : F == DumpForm::kDollar ? "$HL/"
                                                        : "<\\xHL>";
  std::array<Placement, kWidth<F>> placements{};
  for (std::size_t m = 0; m < kWidth<F>; ++m) {
    Placement& p = placements[m];
    for (std::size_t t = 0; t < 16; ++t) {
      const std::size_t c = 16 * m + t;
      const std::size_t i = c / kWidth<F>;
      const char kind = item[c % kWidth<F>];
      const bool digit = kind == 'H' || kind == 'L';
      const auto from = static_cast<std::uint8_t>(2 * (i % 8) + (kind == 'L' ? 1 : 0));
      p.FromLow[t] = digit && i < 8 ? from : 0x80;
      p.FromHigh[t] = digit && i >= 8 ? from : 0x80;
      p.Fixed[t] = digit ? 0 : static_cast<std::uint8_t>(kind);
      p.UsesLow = p.UsesLow || (digit && i < 8);
      p.UsesHigh = p.UsesHigh || (digit && i >= 8);
    }
  }
  return placements;
}

template <DumpForm F>
constexpr std::array<Placement, kWidth<F>> kPlacements = MakePlacements<F>();

// The placements of a form loaded into vectors once, before the loop.
template <DumpForm F, class D>
struct LoadedPlacements {
  hn::Vec<D> FromLow[kWidth<F>];
  hn::Vec<D> FromHigh[kWidth<F>];
  hn::Vec<D> Fixed[kWidth<F>];
};

template <DumpForm F, class D>
HWY_INLINE void LoadPlacements(D d, LoadedPlacements<F, D>& loaded) {
  for (std::size_t m = 0; m < kWidth<F>; ++m) {
    loaded.FromLow[m] = hn::LoadDup128(d, kPlacements<F>[m].FromLow);
    loaded.FromHigh[m] = hn::LoadDup128(d, kPlacements<F>[m].FromHigh);
    loaded.Fixed[m] = hn::LoadDup128(d, kPlacements<F>[m].Fixed);
  }
}

// Vector M of the text of 16 items (in each half), then the ones after it (unrolled at compile
// time).
template <DumpForm F, std::size_t M, class D, class V = hn::Vec<D>>
HWY_INLINE void StoreText(D d, V pairsLow, V pairsHigh, const LoadedPlacements<F, D>& placements,
                          unsigned char* out, unsigned char* second) {
  constexpr Placement kPlacement = kPlacements<F>[M];
  V text = placements.Fixed[M];
  if constexpr (kPlacement.UsesLow)
    text = hn::Or(text, LookupBytesOr0(pairsLow, placements.FromLow[M]));
  if constexpr (kPlacement.UsesHigh)
    text = hn::Or(text, LookupBytesOr0(pairsHigh, placements.FromHigh[M]));
  StoreHalves(d, text, out + 16 * M, second + 16 * M);
  if constexpr (M + 1 < kWidth<F>)
    StoreText<F, M + 1>(d, pairsLow, pairsHigh, placements, out, second);
}

// The text of the 16 items of v (of each half), each with its separator, at out (and second).
template <DumpForm F, class D, class V = hn::Vec<D>>
HWY_INLINE void EncodeGroup(D d, V v, V digits, const LoadedPlacements<F, D>& placements,
                            unsigned char* out, unsigned char* second) {
  const V high = LookupBytes(digits, hn::ShiftRight<4>(v));
  const V low = LookupBytes(digits, hn::And(v, hn::Set(d, 0x0F)));
  // The digits of items 0-7 and of items 8-15, each pair the high digit then the low one.
  StoreText<F, 0>(d, hn::InterleaveLower(d, high, low), hn::InterleaveUpper(d, high, low),
                  placements, out, second);
}

template <DumpForm F, bool Rotate>
std::size_t EncodeLinesOf(const unsigned char* bytes, std::size_t count, int n, int k,
                          unsigned char* text) {
  const D8 d;
  alignas(16) static constexpr std::uint8_t kDigits[16] = {'0', '1', '2', '3', '4', '5', '6', '7',
                                                           '8', '9', 'A', 'B', 'C', 'D', 'E', 'F'};
  const V8 digits = hn::Load(d, kDigits);
  LoadedPlacements<F, D8> placements;
  LoadPlacements<F>(d, placements);
  V16 evens[8], odds[8];
  if (Rotate) {
    for (int r = 0; r < 8; ++r) RotationMultipliers(D16(), r, true, evens[r], odds[r]);
  }
#if HWY_CAP_GE256
  const D8x2 d2;
  const hn::Vec<D8x2> digits2 = hn::LoadDup128(d2, kDigits);
  LoadedPlacements<F, D8x2> placements2;
  LoadPlacements<F>(d2, placements2);
  hn::Vec<D16x2> evens2[8], odds2[8];
  if (Rotate) {
    for (int r = 0; r < 8; ++r) RotationMultipliers(D16x2(), r, true, evens2[r], odds2[r]);
  }
#endif
  constexpr bool kEscaped = F == DumpForm::kEscaped;
  const auto items = static_cast<std::size_t>(n);
  const std::size_t lineLength = items * kWidth<F> + (kEscaped ? 2 : 1);
  const std::size_t groups = (items + 15) / 16;
  const unsigned char* const end = bytes + count;
  std::size_t taken = 0;
  while (count - taken >= items + (kEscaped ? 1 : 0)) {
    const unsigned char* const line = bytes + taken;
    const int r = static_cast<int>((static_cast<std::size_t>(k) + taken) & 7);
#if HWY_CAP_GE256
    // Two lines of 16 items at once; both have the same rotation counts, 16 being a multiple of 8.
    if (items == 16 && count - taken >= 32 + (kEscaped ? 1 : 0) &&
        !(kEscaped && HoldsReturn(line, 33, end))) {
      hn::Vec<D8x2> v = hn::LoadU(d2, line);
      if (Rotate) v = RotateBytes(d2, v, evens2[r], odds2[r]);
      EncodeGroup<F>(d2, v, digits2, placements2, text, text + lineLength);
      text[lineLength - 2] = '\r';
      text[lineLength - 1] = '\n';
      text[2 * lineLength - 2] = '\r';
      text[2 * lineLength - 1] = '\n';
      text += 2 * lineLength;
      taken += 32;
      continue;
    }
#endif
    if (kEscaped && HoldsReturn(line, items + 1, end)) break;
    for (std::size_t g = 0; g < groups; ++g) {
      const unsigned char* const from = line + 16 * g;
      V8 v;
      if (end - from >= 16) {
        v = hn::LoadU(d, from);
      } else {
        alignas(16) std::uint8_t padded[16] = {};
        std::memcpy(padded, from, static_cast<std::size_t>(end - from));
        v = hn::Load(d, padded);
      }
      if (Rotate) v = RotateBytes(d, v, evens[r], odds[r]);
      unsigned char* const at = text + 16 * kWidth<F> * g;
      EncodeGroup<F>(d, v, digits, placements, at, at);
    }
    // The line end: the CR takes the last separator's place in the plain and dollar forms.
    text[lineLength - 2] = '\r';
    text[lineLength - 1] = '\n';
    text += lineLength;
    taken += items;
  }
  return taken;
}

std::size_t EncodeLines(const unsigned char* bytes, std::size_t count, int n, DumpForm form, int k,
                        bool rotate, unsigned char* text) {
  switch (form) {
    case DumpForm::kPlain:
      return rotate ? EncodeLinesOf<DumpForm::kPlain, true>(bytes, count, n, k, text)
                    : EncodeLinesOf<DumpForm::kPlain, false>(bytes, count, n, k, text);
    case DumpForm::kDollar:
      return rotate ? EncodeLinesOf<DumpForm::kDollar, true>(bytes, count, n, k, text)
                    : EncodeLinesOf<DumpForm::kDollar, false>(bytes, count, n, k, text);
    case DumpForm::kEscaped:
      break;
  }
  return rotate ? EncodeLinesOf<DumpForm::kEscaped, true>(bytes, count, n, k, text)
                : EncodeLinesOf<DumpForm::kEscaped, false>(bytes, count, n, k, text);
}

// The tables and constants of the decoder, loaded once before the loop.
template <class D, class V = hn::Vec<D>>
struct DecodeConstants {
  V ClassOfHigh;  // by the high nibble of a character: 1 "3", 2 "4" or "6", else 0
  V ClassOfLow;   // by the low nibble: 1 for 0-9, 2 more for 1-6
  V AddOfHigh;    // by the high nibble: 9 for letters, which the low nibble counts from 1
  V LowNibble;
  V Gather[6];    // indices that pick the high digits, then the low digits, from A, B, C
  V SlotMask[3];  // 0xFF where A, B, C hold the slot after a pair
  V Blanks;
};

template <class D>
HWY_INLINE void LoadDecodeConstants(D d, DecodeConstants<D>& c) {
  alignas(16) static constexpr std::uint8_t kClassOfHigh[16] = {0, 0, 0, 1, 2, 0, 2};
  alignas(16) static constexpr std::uint8_t kClassOfLow[16] = {1, 3, 3, 3, 3, 3, 3, 1, 1, 1};
  alignas(16) static constexpr std::uint8_t kAddOfHigh[16] = {0, 0, 0, 0, 9, 0, 9};
  // Character c of the 48 (A: 0-15, B: 16-31, C: 32-47) is the high digit of pair c / 3 when
  // c % 3 is 0, its low digit when 1, its slot when 2.
  alignas(16) static constexpr auto kGather = [] {
    std::array<std::array<std::uint8_t, 16>, 6> gather{};
    for (int part = 0; part < 2; ++part) {
      for (int source = 0; source < 3; ++source) {
        for (int j = 0; j < 16; ++j) {
          const int c = 3 * j + part - 16 * source;
          gather[3 * part + source][j] = c >= 0 && c < 16 ? static_cast<std::uint8_t>(c) : 0x80;
        }
      }
    }
    return gather;
  }();
  alignas(16) static constexpr auto kSlots = [] {
    std::array<std::array<std::uint8_t, 16>, 3> slots{};
    for (int c = 0; c < 48; ++c) slots[c / 16][c % 16] = c % 3 == 2 ? 0xFF : 0;
    return slots;
  }();
  c.ClassOfHigh = hn::LoadDup128(d, kClassOfHigh);
  c.ClassOfLow = hn::LoadDup128(d, kClassOfLow);
  c.AddOfHigh = hn::LoadDup128(d, kAddOfHigh);
  c.LowNibble = hn::Set(d, 0x0F);
  for (int i = 0; i < 6; ++i) c.Gather[i] = hn::LoadDup128(d, kGather[i].data());
  for (int i = 0; i < 3; ++i) c.SlotMask[i] = hn::LoadDup128(d, kSlots[i].data());
  c.Blanks = hn::Set(d, ' ');
}

// The values of 16 hex digit characters; wrong gets 0xFF where one is none.
template <class D, class V = hn::Vec<D>>
HWY_INLINE V DigitValues(D d, V chars, const DecodeConstants<D>& c, V& wrong) {
  const V high = hn::ShiftRight<4>(chars);
  const V low = hn::And(chars, c.LowNibble);
  const V classes = hn::And(LookupBytes(c.ClassOfHigh, high), LookupBytes(c.ClassOfLow, low));
  wrong = hn::Or(wrong, hn::VecFromMask(d, hn::Eq(classes, hn::Zero(d))));
  return hn::Add(low, LookupBytes(c.AddOfHigh, high));
}

// Converts one group of 16 pairs with their slots (48 characters as A, B, C, in each half),
// checks them, the slots against expected (the slots of C, whose last may be the line's CR), and
// notes every wrong pair or slot in wrong.
template <class D, class V = hn::Vec<D>>
HWY_INLINE V DecodeGroup(D d, V a, V b, V third, V expectedInC, const DecodeConstants<D>& c,
                         V& wrong) {
  const V highDigits =
      hn::Or(hn::Or(LookupBytesOr0(a, c.Gather[0]), LookupBytesOr0(b, c.Gather[1])),
             LookupBytesOr0(third, c.Gather[2]));
  const V lowDigits = hn::Or(hn::Or(LookupBytesOr0(a, c.Gather[3]), LookupBytesOr0(b, c.Gather[4])),
                             LookupBytesOr0(third, c.Gather[5]));
  wrong = hn::Or(wrong, hn::AndNot(hn::VecFromMask(d, hn::Eq(a, c.Blanks)), c.SlotMask[0]));
  wrong = hn::Or(wrong, hn::AndNot(hn::VecFromMask(d, hn::Eq(b, c.Blanks)), c.SlotMask[1]));
  wrong = hn::Or(wrong, hn::AndNot(hn::VecFromMask(d, hn::Eq(third, expectedInC)), c.SlotMask[2]));
  const V high = DigitValues(d, highDigits, c, wrong);
  const V low = DigitValues(d, lowDigits, c, wrong);
  return hn::Or(hn::ShiftLeft<4>(high), low);
}

// The same for one group of 48 characters at text.
HWY_INLINE V8 DecodeGroupAt(const unsigned char* text, V8 expectedInC, const DecodeConstants<D8>& c,
                            V8& wrong) {
  const D8 d;
  return DecodeGroup(d, hn::LoadU(d, text), hn::LoadU(d, text + 16), hn::LoadU(d, text + 32),
                     expectedInC, c, wrong);
}

template <bool Rotate>
std::size_t DecodeLinesOf(const unsigned char* text, std::size_t available, std::size_t length,
                          int k, unsigned char* out, std::size_t& lines) {
  const D8 d;
  DecodeConstants<D8> constants;
  LoadDecodeConstants(d, constants);
  V16 evens[8], odds[8];
  if (Rotate) {
    for (int r = 0; r < 8; ++r) RotationMultipliers(D16(), r, false, evens[r], odds[r]);
  }
  const std::size_t pairs = (length + 1) / 3;
  const std::size_t groups = pairs / 16;
  const std::size_t tail = pairs % 16;
  const std::size_t tailStart = 48 * groups;
  // The slots of C: blanks, the last the line's CR or its last blank in a line of whole groups.
  alignas(16) std::uint8_t lastSlots[16];
  std::memset(lastSlots, ' ', sizeof lastSlots);
  lastSlots[15] = length % 3 == 2 ? '\r' : ' ';
  const V8 blanksThenLast = hn::Load(d, lastSlots);
#if HWY_CAP_GE256
  const D8x2 d2;
  DecodeConstants<D8x2> constants2;
  LoadDecodeConstants(d2, constants2);
  hn::Vec<D16x2> evens2[8], odds2[8];
  if (Rotate) {
    for (int r = 0; r < 8; ++r) RotationMultipliers(D16x2(), r, false, evens2[r], odds2[r]);
  }
  const hn::Vec<D8x2> blanksThenLast2 = hn::LoadDup128(d2, lastSlots);
#endif
  // The rest of a line after its whole groups goes through a copy filled out with valid pairs.
  alignas(16) static constexpr char kFiller[49] =
      "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 ";
  alignas(16) std::uint8_t rest[48];
  alignas(16) std::uint8_t restBytes[16];
  const unsigned char* const start = text;
  const unsigned char* const end = text + available;
  std::size_t done = 0;
  while (static_cast<std::size_t>(end - text) > length + 1 && text[length] == '\r') {
    const int r = k & 7;
#if HWY_CAP_GE256
    // Two lines of 16 pairs at once, one in each half, when the next one is there as well; both
    // have the same rotation counts, 16 being a multiple of 8.
    if (pairs == 16) {
      const unsigned char* next = text + length + 1;
      if (*next == '\n') ++next;
      if (static_cast<std::size_t>(end - next) > length + 1 && next[length] == '\r') {
        const auto load = [&](std::size_t at) {
          return hn::Combine(d2, hn::LoadU(d, next + at), hn::LoadU(d, text + at));
        };
        hn::Vec<D8x2> wrong2 = hn::Zero(d2);
        hn::Vec<D8x2> v =
            DecodeGroup(d2, load(0), load(16), load(32), blanksThenLast2, constants2, wrong2);
        if (Rotate) v = RotateBytes(d2, v, evens2[r], odds2[r]);
        if (!hn::AllFalse(d, hn::MaskFromVec(hn::LowerHalf(d, wrong2)))) break;
        hn::StoreU(hn::LowerHalf(d, v), d, out);
        ++done;
        text = next;
        if (!hn::AllFalse(d, hn::MaskFromVec(hn::UpperHalf(d, wrong2)))) {
          out += 16;
          break;
        }
        hn::StoreU(hn::UpperHalf(d, v), d, out + 16);
        out += 32;
        ++done;
        text += length + 1;
        if (*text == '\n') ++text;
        continue;
      }
    }
#endif
    V8 wrong = hn::Zero(d);
    for (std::size_t g = 0; g < groups; ++g) {
      V8 v = DecodeGroupAt(text + 48 * g,
                           g + 1 == groups && tail == 0 ? blanksThenLast : constants.Blanks,
                           constants, wrong);
      if (Rotate) v = RotateBytes(d, v, evens[r], odds[r]);
      hn::StoreU(v, d, out + 16 * g);
    }
    if (tail > 0) {
      std::memcpy(rest, kFiller, sizeof rest);
      std::memcpy(rest, text + tailStart, length - tailStart);
      V8 v = DecodeGroupAt(rest, constants.Blanks, constants, wrong);
      if (Rotate) v = RotateBytes(d, v, evens[r], odds[r]);
      hn::Store(v, d, restBytes);
      std::memcpy(out + 16 * groups, restBytes, tail);
    }
    if (!hn::AllFalse(d, hn::MaskFromVec(wrong))) break;
    out += pairs;
    k = static_cast<int>((static_cast<std::size_t>(k) + pairs) & 7);
    ++done;
    text += length + 1;
    if (*text == '\n') ++text;
  }
  lines = done;
  return static_cast<std::size_t>(text - start);
}

std::size_t DecodeLines(const unsigned char* text, std::size_t available, std::size_t length, int k,
                        bool rotate, unsigned char* out, std::size_t& lines) {
  return rotate ? DecodeLinesOf<true>(text, available, length, k, out, lines)
                : DecodeLinesOf<false>(text, available, length, k, out, lines);
}

const DumpKernels* GetKernels() {
  static const DumpKernels kKernels = {hwy::TargetName(HWY_TARGET), EncodeLines, DecodeLines};
  return &kKernels;
}

#else  // a target without vectors of 16 bytes

const DumpKernels* GetKernels() {
  return &PortableKernels();
}

#endif

}  // namespace HWY_NAMESPACE
}  // namespace dumpex
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace dumpex {

HWY_EXPORT(GetKernels);

const DumpKernels& FastestKernels() {
#if HWY_ARCH_X86 && (HWY_TARGETS & (HWY_TARGETS - 1)) == 0 && HWY_STATIC_TARGET == HWY_SSSE3
  // Built for SSSE3 alone (the Windows build, whose Highway has no run-time dispatch): its
  // kernels where this CPU has SSSE3, the portable ones on an older one.
  if (!__builtin_cpu_supports("ssse3")) return PortableKernels();
#endif
  return *HWY_DYNAMIC_DISPATCH(GetKernels)();
}

std::vector<const DumpKernels*> RunnableKernels() {
  std::vector<const DumpKernels*> kernels = {&PortableKernels()};
#if (HWY_TARGETS & (HWY_TARGETS - 1)) == 0
  // Built for one target alone (the web page's SIMD128 build): its kernels, with no dispatch.
  if (&FastestKernels() != &PortableKernels()) kernels.push_back(&FastestKernels());
  return kernels;
#else
  for (const std::int64_t target : hwy::SupportedAndGeneratedTargets()) {
    hwy::SetSupportedTargetsForTest(target);
    const DumpKernels* chosen = HWY_DYNAMIC_DISPATCH(GetKernels)();
    if (chosen != &PortableKernels()) kernels.push_back(chosen);
  }
  hwy::SetSupportedTargetsForTest(0);
  return kernels;
#endif
}

}  // namespace dumpex
#endif
