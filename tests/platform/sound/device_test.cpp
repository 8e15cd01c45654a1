// Devices: the default output (the "null" driver under test), creation errors and lifetimes.

#include <chrono>
#include <cstdlib>
#include <thread>

#include "sound_test_util.h"

using namespace soundtest;

// The real device path, on OpenAL's null driver: the service thread keeps the ring going by
// itself, so a looping buffer that nobody refills plays on across its end.
TEST(SoundDevice, NullDriverPlaysTheRing) {
  // The environment has to select OpenAL's null driver before the test program starts. Any other
  // value, or an unset variable, ends the test here, before a device is opened.
  ASSERT_STREQ(std::getenv("ALSOFT_DRIVERS"), "null");
  IDirectSound8* ds = nullptr;
  ASSERT_EQ(DirectSoundCreate8(nullptr, &ds, nullptr), DS_OK);
  EXPECT_EQ(ds->SetCooperativeLevel(nullptr, DSSCL_PRIORITY), DS_OK);
  // Pulling frames by hand is for devices made with DirectSoundCreateLoopback; this one is driven
  // by its output, so the call is refused.
  EXPECT_EQ(ds->RenderLoopback(nullptr, 0), DSERR_INVALIDCALL);

  DSBUFFERDESC pd{};
  // A literal 36 has to pass as the structure size, while 20 is refused in
  // RefusedBufferDescriptions.
  pd.dwSize = 36;
  pd.dwFlags = DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D;
  IDirectSoundBuffer* primary = nullptr;
  ASSERT_EQ(ds->CreateSoundBuffer(&pd, &primary, nullptr), DS_OK);
  IDirectSound3DListener* listener = nullptr;
  ASSERT_EQ(primary->QueryInterface(IID_IDirectSound3DListener, (void**)&listener), DS_OK);
  EXPECT_EQ(primary->Play(0, 0, 0), DSERR_INVALIDCALL);
  // The listener outlives this reference to the primary buffer: the loop below still sets and
  // commits through it.
  primary->Release();

  const WAVEFORMATEX f = Format(22050, 16, 1);
  // 14112 bytes, which is 7056 mono 16-bit frames or 320 ms. Multiplying before dividing keeps the
  // integer result exact.
  const OE::UInt size = 2 * 22050 * 320 / 1000;
  DSBUFFERDESC d{};
  d.dwSize = sizeof d;
  d.dwFlags = k3D;
  d.dwBufferBytes = size;
  WAVEFORMATEX fmt = f;
  d.lpwfxFormat = &fmt;
  d.guid3DAlgorithm = DS3DALG_NO_VIRTUALIZATION;
  IDirectSoundBuffer* b = nullptr;
  ASSERT_EQ(ds->CreateSoundBuffer(&d, &b, nullptr), DS_OK);
  WriteTone(b, f, size, 440.0, {0.5});
  ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);

  // Wait (bounded: a loaded machine can hold the mixing thread back) until the cursor has
  // wrapped twice, committing the listener meanwhile.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  OE::UInt wraps = 0, previous = 0;
  while (wraps < 2 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(listener->SetPosition(1, 0, 0, DS3D_DEFERRED), DS_OK);
    ASSERT_EQ(listener->CommitDeferredSettings(), DS_OK);
    ASSERT_EQ(Status(b), DSBSTATUS_PLAYING | DSBSTATUS_LOOPING);
    const OE::UInt p = Cursor(b);
    ASSERT_LT(p, size);
    // A cursor lower than at the last poll means the ring's end was passed, for example 13900 and
    // then 600. Polls 20 ms apart normally see each 320 ms pass many times; a test thread held
    // back for long can miss a wrap, which only makes the loop run longer.
    if (p < previous) ++wraps;
    previous = p;
  }
  EXPECT_EQ(wraps, 2u);
  ASSERT_EQ(b->Stop(), DS_OK);
  EXPECT_EQ(Status(b), 0u);
  b->Release();
  listener->Release();
  EXPECT_EQ(ds->Release(), 0u);
}

TEST(SoundDevice, RefusedBufferDescriptions) {
  Device dev(44100, 2);
  ASSERT_TRUE(dev.ds);
  // The first five rows have a bad format and expect DSERR_BADFORMAT. The others have a usable
  // format with a size or flags that do not fit it, and expect DSERR_INVALIDPARAM.
  struct Case {
    const char* what;
    WAVEFORMATEX format;
    OE::UInt bytes, flags;
    HRESULT expected;
  } cases[] = {
      {"float tag", [] { auto f = Format(44100, 32, 1); f.wFormatTag = 3; return f; }(), 4000,
       kFlat, DSERR_BADFORMAT},
      {"12 bits", Format(44100, 12, 1), 4000, kFlat, DSERR_BADFORMAT},
      {"3 channels", Format(44100, 16, 3), 4000, kFlat, DSERR_BADFORMAT},
      {"rate 50", Format(50, 16, 1), 4000, kFlat, DSERR_BADFORMAT},
      {"wrong block align", [] { auto f = Format(44100, 16, 2); f.nBlockAlign = 2; return f; }(),
       4000, kFlat, DSERR_BADFORMAT},
      {"3 bytes", Format(44100, 8, 1), 3, kFlat, DSERR_INVALIDPARAM},
      {"one frame", Format(44100, 32, 2), 8, kFlat, DSERR_INVALIDPARAM},
      {"too big", Format(44100, 16, 1), DSBSIZE_MAX + 1, kFlat, DSERR_INVALIDPARAM},
      {"3D stereo", Format(44100, 16, 2), 4000, k3D, DSERR_INVALIDPARAM},
      {"3D with pan", Format(44100, 16, 1), 4000, k3D | DSBCAPS_CTRLPAN, DSERR_INVALIDPARAM},
  };
  for (const Case& c : cases) {
    HRESULT hr = DS_OK;
    // Passing &hr makes Create hand back the error code instead of expecting DS_OK itself.
    EXPECT_EQ(dev.Create(c.format, c.bytes, c.flags, DS3DALG_DEFAULT, &hr), nullptr) << c.what;
    EXPECT_EQ(hr, c.expected) << c.what;
  }

  IDirectSoundBuffer* b = nullptr;
  EXPECT_EQ(dev.ds->CreateSoundBuffer(nullptr, &b, nullptr), DSERR_INVALIDPARAM);
  DSBUFFERDESC d{};
  d.dwSize = 20;
  EXPECT_EQ(dev.ds->CreateSoundBuffer(&d, &b, nullptr), DSERR_INVALIDPARAM);
  d.dwSize = sizeof d;
  d.dwFlags = DSBCAPS_PRIMARYBUFFER;
  // A primary buffer takes no size from the caller: 100 bytes are refused, and the same
  // description with 0 is accepted below.
  d.dwBufferBytes = 100;
  EXPECT_EQ(dev.ds->CreateSoundBuffer(&d, &b, nullptr), DSERR_INVALIDPARAM);
  d.dwBufferBytes = 0;
  ASSERT_EQ(dev.ds->CreateSoundBuffer(&d, &b, nullptr), DS_OK);
  void* listener = nullptr;
  // Without DSBCAPS_CTRL3D a primary buffer offers no listener; likewise a kFlat buffer below
  // offers no 3D interface.
  EXPECT_EQ(b->QueryInterface(IID_IDirectSound3DListener, &listener), DSERR_NOINTERFACE);
  b->Release();
  IDirectSoundBuffer* flat = dev.Create(Format(44100, 16, 1), 4000, kFlat);
  EXPECT_EQ(flat->QueryInterface(IID_IDirectSound3DBuffer, &listener), DSERR_NOINTERFACE);
  flat->Release();
  // Starts as a copy of a live pointer, so the null check below shows that a failed creation
  // clears the output. The copy holds no reference of its own; dev still releases the device.
  IDirectSound8* none = dev.ds;
  EXPECT_EQ(DirectSoundCreateLoopback(44100, 3, &none), DSERR_INVALIDPARAM);
  EXPECT_EQ(none, nullptr);
}

// Releasing a device frees the buffers it made; a 3D interface keeps its buffer alive.
TEST(SoundDevice, Lifetimes) {
  IDirectSound8* ds = nullptr;
  ASSERT_EQ(DirectSoundCreateLoopback(48000, 2, &ds), DS_OK);
  DSBUFFERDESC d{};
  d.dwSize = sizeof d;
  d.dwFlags = k3D;
  d.dwBufferBytes = 9600;
  WAVEFORMATEX f = Format(48000, 16, 1);
  d.lpwfxFormat = &f;
  IDirectSoundBuffer* b = nullptr;
  ASSERT_EQ(ds->CreateSoundBuffer(&d, &b, nullptr), DS_OK);
  IDirectSound3DBuffer* b3d = nullptr;
  ASSERT_EQ(b->QueryInterface(IID_IDirectSound3DBuffer, (void**)&b3d), DS_OK);
  // Both interfaces share one count: QueryInterface raised it to 2, so 1 is left here and the
  // buffer goes only with b3d's release.
  EXPECT_EQ(b->Release(), 1u);
  EXPECT_EQ(b3d->SetPosition(1, 2, 3, DS3D_IMMEDIATE), DS_OK);
  EXPECT_EQ(b3d->Release(), 0u);

  ASSERT_EQ(ds->CreateSoundBuffer(&d, &b, nullptr), DS_OK);
  ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  // 4800 stereo frames are 9600 floats, or 100 ms at 48000 Hz: exactly one pass of the 9600-byte
  // mono ring.
  std::vector<float> out(2 * 4800);
  ASSERT_EQ(ds->RenderLoopback(out.data(), 4800), DS_OK);
  // The count rises from 1 to 2 although a buffer is playing, so buffers hold no counted reference
  // to their device. That is why the last Release can reach 0 with b unreleased; b must not be
  // used afterwards.
  EXPECT_EQ(ds->AddRef(), 2u);
  EXPECT_EQ(ds->Release(), 1u);
  EXPECT_EQ(ds->Release(), 0u);  // the playing buffer goes with it
}
