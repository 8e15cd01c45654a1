// The buffer as a looping ring: play cursor, refills by halves, position and status.

#include "sound_test_util.h"

using namespace soundtest;

namespace {

constexpr OE::UInt kRate = 44100;
const WAVEFORMATEX kMono16 = Format(kRate, 16, 1);

double ToneAt(long long frame, double amp = 0.5) {
  return amp * std::sin(2 * kPi * 440.0 * double(frame) / kRate);
}

// OpenAL fades in a source that starts anywhere but at the start of its data.
constexpr size_t kStartRamp = 256;

// The largest difference between rendered samples (from skip on) and the tone, out[0] being
// the tone's frame first_frame.
double ToneError(const std::vector<float>& out, long long first_frame, size_t skip = 0) {
  double worst = 0;
  for (size_t i = skip; i < out.size(); ++i)
    worst = std::max(worst, std::fabs(out[i] - ToneAt(first_frame + static_cast<long long>(i))));
  return worst;
}

}  // namespace

// Like the engine's channels: a 320 ms ring refilled by halves when playback has moved into the
// half filled last. The cursor follows the rendered frames, wraps, and the stream is seamless.
TEST(SoundRing, RefilledByHalvesPlaysSeamlessly) {
  Device dev(kRate, 1);
  const OE::UInt size = kMono16.nBlockAlign * kRate * 320 / 1000, half = size / 2;
  const OE::UInt ring_frames = size / 2;
  IDirectSoundBuffer* b = dev.Create(kMono16, size, kFlat);
  ASSERT_TRUE(b);
  long long written = 0;
  auto fill = [&](OE::UInt h) {
    void* p = nullptr;
    OE::UInt n = 0;
    ASSERT_EQ(b->Lock(h * half, half, &p, &n, nullptr, nullptr, 0), DS_OK);
    FillTone(static_cast<OE::Byte*>(p), kMono16, written, n / 2, 440.0, {0.5});
    written += n / 2;
    ASSERT_EQ(b->Unlock(p, n, nullptr, 0), DS_OK);
  };
  fill(0);
  ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  fill(1);
  OE::UInt last_filled = 1, previous = 0, wraps = 0;
  long long rendered = 0;
  std::vector<float> out;
  for (int step = 0; step < 200; ++step) {  // 2 s in 10 ms steps
    const auto part = dev.Render(441);
    out.insert(out.end(), part.begin(), part.end());
    rendered += 441;
    const OE::UInt p = Cursor(b);
    ASSERT_EQ(p, OE::UInt(rendered % ring_frames) * 2) << "step " << step;
    if (p < previous) ++wraps;
    previous = p;
    if ((p >= half) == (last_filled == 1)) {
      last_filled = 1 - last_filled;
      fill(last_filled);
    }
  }
  EXPECT_EQ(wraps, 6u);
  EXPECT_EQ(Status(b), DSBSTATUS_PLAYING | DSBSTATUS_LOOPING);
  EXPECT_LT(ToneError(out, 0), 1e-3);
  b->Release();
}

// A refill that comes after playback needed the half's first chunk: that chunk plays what the
// memory held (the previous pass), the rest plays the new data, and later passes are whole.
TEST(SoundRing, LateRefillLosesOnlyTheQueuedChunk) {
  Device dev(kRate, 1);
  const OE::UInt size = kMono16.nBlockAlign * kRate * 320 / 1000, half = size / 2;
  const OE::UInt ring_frames = size / 2, chunk_frames = ring_frames / 8;
  IDirectSoundBuffer* b = dev.Create(kMono16, size, kFlat);
  long long written = 0;
  auto fill = [&](OE::UInt h) {
    void* p = nullptr;
    OE::UInt n = 0;
    ASSERT_EQ(b->Lock(h * half, half, &p, &n, nullptr, nullptr, 0), DS_OK);
    FillTone(static_cast<OE::Byte*>(p), kMono16, written, n / 2, 440.0, {0.5});
    written += n / 2;
    ASSERT_EQ(b->Unlock(p, n, nullptr, 0), DS_OK);
  };
  fill(0);
  ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  fill(1);
  std::vector<float> out;
  auto render = [&](OE::UInt frames) {
    const auto part = dev.Render(frames);
    out.insert(out.end(), part.begin(), part.end());
  };
  // First pass: half 0 is refilled only 300 frames before the ring's end.
  render(ring_frames - 300);
  fill(0);
  OE::UInt last_filled = 0;
  while (out.size() < 3 * size_t(ring_frames)) {
    render(441);
    const OE::UInt p = Cursor(b);
    if ((p >= half) == (last_filled == 1)) {
      last_filled = 1 - last_filled;
      fill(last_filled);
    }
  }
  const size_t stale_from = ring_frames, stale_to = ring_frames + chunk_frames;
  double worst = 0;
  for (size_t i = 0; i < out.size(); ++i) {
    const long long heard = (i >= stale_from && i < stale_to) ? i - ring_frames : i;
    worst = std::max(worst, std::fabs(out[i] - ToneAt(heard)));
  }
  EXPECT_LT(worst, 1e-3);
  b->Release();
}

// Nobody refills: the ring keeps playing what its memory holds, pass after pass.
TEST(SoundRing, UnrefilledRingRepeatsItsMemory) {
  Device dev(kRate, 1);
  const OE::UInt frames = 4410;  // 100 ms
  IDirectSoundBuffer* b = dev.Create(kMono16, frames * 2, kFlat);
  void* p = nullptr;
  OE::UInt n = 0;
  ASSERT_EQ(b->Lock(0, 0, &p, &n, nullptr, nullptr, DSBLOCK_ENTIREBUFFER), DS_OK);
  ASSERT_EQ(n, frames * 2);
  for (OE::UInt i = 0; i < frames; ++i)
    PutSample(static_cast<OE::Byte*>(p) + 2 * i, 16, double(i) / frames - 0.5);  // a ramp
  ASSERT_EQ(b->Unlock(p, n, nullptr, 0), DS_OK);
  ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  const auto out = dev.Render(frames * 5 + 100);
  for (size_t i = 0; i < out.size(); ++i)
    ASSERT_NEAR(out[i], double(i % frames) / frames - 0.5, 1e-3) << i;
  EXPECT_EQ(Cursor(b), 200u);
  b->Release();
}

TEST(SoundRing, StopPositionAndStatus) {
  Device dev(kRate, 1);
  const OE::UInt frames = 22050, size = frames * 2;
  IDirectSoundBuffer* b = dev.Create(kMono16, size, kFlat);
  WriteTone(b, kMono16, size, 440.0, {0.5});
  EXPECT_EQ(Status(b), 0u);
  EXPECT_EQ(Cursor(b), 0u);

  ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  EXPECT_EQ(Status(b), DSBSTATUS_PLAYING | DSBSTATUS_LOOPING);
  dev.Render(1000);
  EXPECT_EQ(Cursor(b), 2000u);

  // Stop keeps the position; nothing plays meanwhile.
  ASSERT_EQ(b->Stop(), DS_OK);
  EXPECT_EQ(Status(b), 0u);
  EXPECT_EQ(Rms(dev.Render(1000), 0, 1), 0.0);
  EXPECT_EQ(Cursor(b), 2000u);

  // Play again continues from there; without looping the flag is clear.
  ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
  EXPECT_EQ(Status(b), DSBSTATUS_PLAYING);
  EXPECT_LT(ToneError(dev.Render(500), 1000, kStartRamp), 1e-3);
  EXPECT_EQ(Cursor(b), 3000u);

  // Moving the cursor while playing; positions are whole frames.
  ASSERT_EQ(b->SetCurrentPosition(40001), DS_OK);
  EXPECT_LT(ToneError(dev.Render(300), 20000, kStartRamp), 1e-3);
  EXPECT_EQ(Cursor(b), 40600u);

  // A one-shot play ends at the end of the buffer: stopped, position 0, silence after.
  const auto tail = dev.Render(3000);
  EXPECT_EQ(Status(b), 0u);
  EXPECT_EQ(Cursor(b), 0u);
  EXPECT_LT(ToneError(std::vector<float>(tail.begin(), tail.begin() + 1740), 20300), 1e-3);
  EXPECT_EQ(Rms(std::vector<float>(tail.begin() + 1760, tail.end()), 0, 1), 0.0);

  // Set while stopped; out of range is refused.
  ASSERT_EQ(b->SetCurrentPosition(1234), DS_OK);
  EXPECT_EQ(Cursor(b), 1234u);
  EXPECT_EQ(b->SetCurrentPosition(size), DSERR_INVALIDPARAM);
  b->Release();
}

TEST(SoundRing, LockRegions) {
  Device dev(kRate, 1);
  const OE::UInt size = 4000;
  IDirectSoundBuffer* b = dev.Create(kMono16, size, kFlat);
  void *p1 = nullptr, *p2 = nullptr;
  OE::UInt n1 = 0, n2 = 0;
  EXPECT_EQ(b->Lock(0, 0, &p1, &n1, nullptr, nullptr, 0), DSERR_INVALIDPARAM);
  EXPECT_EQ(b->Lock(0, size + 2, &p1, &n1, nullptr, nullptr, 0), DSERR_INVALIDPARAM);
  EXPECT_EQ(b->Lock(size, 2, &p1, &n1, nullptr, nullptr, 0), DSERR_INVALIDPARAM);
  // A region past the end wraps into a second part, which must be asked for.
  EXPECT_EQ(b->Lock(size - 100, 200, &p1, &n1, nullptr, nullptr, 0), DSERR_INVALIDPARAM);
  ASSERT_EQ(b->Lock(size - 100, 200, &p1, &n1, &p2, &n2, 0), DS_OK);
  EXPECT_EQ(n1, 100u);
  EXPECT_EQ(n2, 100u);
  EXPECT_EQ(static_cast<OE::Byte*>(p1) - static_cast<OE::Byte*>(p2), ptrdiff_t(size - 100));
  for (OE::UInt i = 0; i < 50; ++i) {
    PutSample(static_cast<OE::Byte*>(p1) + 2 * i, 16, 0.25);
    PutSample(static_cast<OE::Byte*>(p2) + 2 * i, 16, -0.25);
  }
  EXPECT_EQ(b->Unlock(p2, n2, p1, n1), DSERR_INVALIDPARAM);  // not what Lock gave
  ASSERT_EQ(b->Unlock(p1, n1, p2, n2), DS_OK);
  EXPECT_EQ(b->Unlock(p1, n1, p2, n2), DSERR_INVALIDPARAM);  // already unlocked

  // The write cursor of a stopped buffer is its play cursor.
  ASSERT_EQ(b->SetCurrentPosition(size - 100), DS_OK);
  ASSERT_EQ(b->Lock(0, 10, &p1, &n1, nullptr, nullptr, DSBLOCK_FROMWRITECURSOR), DS_OK);
  EXPECT_EQ(p1, static_cast<OE::Byte*>(p2) + size - 100);
  EXPECT_EQ(b->Unlock(p1, n1, nullptr, 0), DS_OK);

  // The wrapped parts play across the ring's end.
  ASSERT_EQ(b->SetCurrentPosition(0), DS_OK);
  ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  const auto out = dev.Render(2100);
  EXPECT_NEAR(out[10], -0.25, 1e-3);
  EXPECT_NEAR(out[1960], 0.25, 1e-3);
  EXPECT_NEAR(out[2010], -0.25, 1e-3);
  b->Release();
}
