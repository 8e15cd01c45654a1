// 3D buffers and the listener: distance attenuation, deferred settings, modes, directions and
// head-related processing as a device attribute.

#include "sound_test_util.h"

using namespace soundtest;

namespace {

const WAVEFORMATEX kMono16 = Format(44100, 16, 1);
constexpr OE::UInt kBytes = 44100;  // 0.5 s

struct Spatial {
  Device dev;
  IDirectSoundBuffer* buffer = nullptr;
  IDirectSound3DBuffer* b3d = nullptr;
  IDirectSoundBuffer* primary = nullptr;
  IDirectSound3DListener* listener = nullptr;

  explicit Spatial(OE::UInt channels) : dev(44100, channels) {
    DSBUFFERDESC d{};
    d.dwSize = sizeof d;
    d.dwFlags = DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D;
    EXPECT_EQ(dev.ds->CreateSoundBuffer(&d, &primary, nullptr), DS_OK);
    EXPECT_EQ(primary->QueryInterface(IID_IDirectSound3DListener, (void**)&listener), DS_OK);
    primary->Release();  // the listener keeps what it needs
    buffer = dev.Create(kMono16, kBytes, k3D);
    EXPECT_EQ(buffer->QueryInterface(IID_IDirectSound3DBuffer, (void**)&b3d), DS_OK);
    WriteTone(buffer, kMono16, kBytes, 440.0, {0.5});
    EXPECT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  }
  ~Spatial() {
    b3d->Release();
    buffer->Release();
    listener->Release();
  }
  // Level of each output channel once the new settings have settled.
  std::vector<double> Level() {
    dev.Render(1024);
    const auto out = dev.Render(8820);
    std::vector<double> l;
    for (OE::UInt c = 0; c < dev.channels; ++c) l.push_back(Rms(out, c, dev.channels));
    return l;
  }
};

}  // namespace

TEST(SoundSpatial, GainFallsWithDistance) {
  Spatial s(1);
  ASSERT_EQ(s.b3d->SetPosition(0, 0, 1, DS3D_IMMEDIATE), DS_OK);
  const double near = s.Level()[0];
  EXPECT_NEAR(near, 0.5 / std::sqrt(2.0), 0.01);
  // Inverse distance from the min distance on (each doubling halves the gain), clamped at the
  // min and the max distance.
  struct Case {
    float z, min, max, gain;
  } cases[] = {{2, 1, 1e9f, 0.5f}, {4, 1, 1e9f, 0.25f}, {0.5f, 1, 1e9f, 1.0f},
               {8, 2, 1e9f, 0.25f}, {8, 1, 2, 0.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "z " << c.z << " min " << c.min << " max " << c.max);
    ASSERT_EQ(s.b3d->SetMinDistance(c.min, DS3D_IMMEDIATE), DS_OK);
    ASSERT_EQ(s.b3d->SetMaxDistance(c.max, DS3D_IMMEDIATE), DS_OK);
    ASSERT_EQ(s.b3d->SetPosition(0, 0, c.z, DS3D_IMMEDIATE), DS_OK);
    EXPECT_NEAR(s.Level()[0] / near, c.gain, 0.01);
  }
  // No rolloff: no attenuation.
  ASSERT_EQ(s.listener->SetRolloffFactor(0, DS3D_IMMEDIATE), DS_OK);
  EXPECT_NEAR(s.Level()[0] / near, 1.0, 0.01);
  EXPECT_EQ(s.listener->SetRolloffFactor(11, DS3D_IMMEDIATE), DSERR_INVALIDPARAM);
  EXPECT_EQ(s.b3d->SetMinDistance(0, DS3D_IMMEDIATE), DSERR_INVALIDPARAM);
}

TEST(SoundSpatial, DeferredSettingsWaitForCommit) {
  Spatial s(1);
  const double near = s.Level()[0];
  ASSERT_EQ(s.b3d->SetPosition(0, 0, 4, DS3D_DEFERRED), DS_OK);
  ASSERT_EQ(s.listener->SetPosition(0, 0, -4, DS3D_DEFERRED), DS_OK);
  EXPECT_NEAR(s.Level()[0] / near, 1.0, 0.01);
  ASSERT_EQ(s.listener->CommitDeferredSettings(), DS_OK);
  EXPECT_NEAR(s.Level()[0] / near, 0.125, 0.01);  // 8 apart
  // An immediate setting wins over an older deferred one of the same value.
  ASSERT_EQ(s.b3d->SetPosition(0, 0, 100, DS3D_DEFERRED), DS_OK);
  ASSERT_EQ(s.b3d->SetPosition(0, 0, -2, DS3D_IMMEDIATE), DS_OK);
  ASSERT_EQ(s.listener->CommitDeferredSettings(), DS_OK);
  EXPECT_NEAR(s.Level()[0] / near, 0.5, 0.01);
  EXPECT_EQ(s.b3d->SetPosition(0, 0, 1, 7), DSERR_INVALIDPARAM);
}

TEST(SoundSpatial, HeadRelativeAndDisabledModesFollowTheListener) {
  Spatial s(1);
  const double near = s.Level()[0];
  ASSERT_EQ(s.listener->SetPosition(100, 0, 0, DS3D_IMMEDIATE), DS_OK);
  EXPECT_LT(s.Level()[0] / near, 0.02);
  ASSERT_EQ(s.b3d->SetMode(DS3DMODE_HEADRELATIVE, DS3D_IMMEDIATE), DS_OK);
  EXPECT_NEAR(s.Level()[0] / near, 1.0, 0.01);
  ASSERT_EQ(s.b3d->SetPosition(0, 0, 50, DS3D_IMMEDIATE), DS_OK);
  ASSERT_EQ(s.b3d->SetMode(DS3DMODE_DISABLE, DS3D_IMMEDIATE), DS_OK);
  EXPECT_NEAR(s.Level()[0] / near, 1.0, 0.01);
  EXPECT_EQ(s.b3d->SetMode(3, DS3D_IMMEDIATE), DSERR_INVALIDPARAM);
}

// Left-handed coordinates: x right, y up, z forward.
TEST(SoundSpatial, DirectionsAreLeftHanded) {
  Spatial s(2);
  ASSERT_EQ(s.b3d->SetPosition(3, 0, 0, DS3D_IMMEDIATE), DS_OK);
  auto l = s.Level();
  EXPECT_GT(l[1], 2 * l[0]) << "a source at +x is on the right";
  ASSERT_EQ(s.b3d->SetPosition(-3, 0, 0, DS3D_IMMEDIATE), DS_OK);
  l = s.Level();
  EXPECT_GT(l[0], 2 * l[1]);
  // Facing +x, the right-hand side is -z.
  ASSERT_EQ(s.listener->SetOrientation(1, 0, 0, 0, 1, 0, DS3D_IMMEDIATE), DS_OK);
  ASSERT_EQ(s.b3d->SetPosition(0, 0, -3, DS3D_IMMEDIATE), DS_OK);
  l = s.Level();
  EXPECT_GT(l[1], 2 * l[0]);
  EXPECT_EQ(s.listener->SetOrientation(1, 0, 0, 2, 0, 0, DS3D_IMMEDIATE), DSERR_INVALIDPARAM);
}

TEST(SoundSpatial, HeadRelatedProcessingIsADeviceAttribute) {
  {
    // A mono output cannot have it: the caller falls back to no virtualisation.
    Device mono(44100, 1);
    HRESULT hr = DS_OK;
    EXPECT_EQ(mono.Create(kMono16, kBytes, k3D, DS3DALG_HRTF_FULL, &hr), nullptr);
    EXPECT_EQ(hr, DSERR_UNSUPPORTED);
    EXPECT_EQ(mono.Create(kMono16, kBytes, k3D, DS3DALG_HRTF_LIGHT, &hr), nullptr);
    EXPECT_EQ(hr, DSERR_UNSUPPORTED);
    IDirectSoundBuffer* b = mono.Create(kMono16, kBytes, k3D, DS3DALG_NO_VIRTUALIZATION);
    ASSERT_TRUE(b);
    b->Release();
    EXPECT_FALSE(mono.ds->HrtfEnabled());
  }
  Device stereo(44100, 2);
  EXPECT_FALSE(stereo.ds->HrtfEnabled());
  const WAVEFORMATEX st16 = Format(44100, 16, 2);
  IDirectSoundBuffer* flat = stereo.Create(st16, kBytes * 2, kFlat);
  WriteTone(flat, st16, kBytes * 2, 440.0, {0.5, 0.25});
  IDirectSoundBuffer* b = stereo.Create(kMono16, kBytes, k3D, DS3DALG_HRTF_FULL);
  ASSERT_TRUE(b);
  EXPECT_TRUE(stereo.ds->HrtfEnabled());
  HRESULT hr = DS_OK;
  EXPECT_EQ(stereo.Create(kMono16, kBytes, k3D, DSGUID{1, 2, 3, {}}, &hr), nullptr);
  EXPECT_EQ(hr, DSERR_INVALIDPARAM);
  // Flat stereo still plays straight to the two channels.
  ASSERT_EQ(flat->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  stereo.Render(1024);
  const auto out = stereo.Render(8820);
  EXPECT_NEAR(Rms(out, 0, 2), 0.5 / std::sqrt(2.0), 0.004);
  EXPECT_NEAR(Rms(out, 1, 2), 0.25 / std::sqrt(2.0), 0.004);
  b->Release();
  flat->Release();
}
