// Tweens, the animator and the particle effect, stepped at a fixed 1/60 s.
#include "platform/log.h"
#include "render_headless/render_headless.h"

#include <gtest/gtest.h>

using namespace plat;
using tintora::test::RenderedApp;

namespace {

// Fills in only what every track kind shares. Values for one kind, such as fromVec or toAlpha, are
// set afterwards through tracks.back().
AnimationTrack track(AnimationTrack::Kind kind, const char* target, float start, float duration) {
    AnimationTrack t;
    t.kind = kind;
    t.target = target;
    t.start = start;
    t.duration = duration;
    return t;
}

// Each test gets its own app and a fresh obj on the canvas. The ASSERT in SetUp keeps a test body
// from running with obj still null.
class Motion : public ::testing::Test {
protected:
    RenderedApp app{{270, 480}};
    GameObject* obj = nullptr;
    void SetUp() override {
        ASSERT_TRUE(app.ok());
        obj = app.object("obj", app.canvas(), {100, 100});
    }
};

TEST(Ease, EndsAreFixedAndShapesDiffer) {
    const Ease all[] = {Ease::Linear,    Ease::InQuad,     Ease::OutQuad, Ease::InOutQuad,
                        Ease::InCubic,   Ease::OutCubic,   Ease::InSine,  Ease::OutSine,
                        Ease::InOutSine, Ease::InOutCubic, Ease::OutBack};
    // Every curve must pass through 0 at the start and 1 at the end, or a tween would jump when it
    // begins or finishes. Between the ends a curve may leave the 0 to 1 range, as OutBack does
    // below.
    for (Ease e : all) {
        EXPECT_NEAR(evaluateEase(e, 0), 0, 1e-5) << int(e);
        EXPECT_NEAR(evaluateEase(e, 1), 1, 1e-5) << int(e);
    }
    EXPECT_FLOAT_EQ(evaluateEase(Ease::Linear, 0.25f), 0.25f);
    EXPECT_LT(evaluateEase(Ease::InQuad, 0.5f), 0.5f);
    EXPECT_GT(evaluateEase(Ease::OutQuad, 0.5f), 0.5f);
    EXPECT_GT(evaluateEase(Ease::OutBack, 0.8f), 1.0f) << "overshoots before settling";
    Ease parsed;
    EXPECT_TRUE(parseEase("OutBack", parsed));
    EXPECT_EQ(parsed, Ease::OutBack);
    EXPECT_FALSE(parseEase("Bouncy", parsed));
}

// Three tweens of different lengths run on one object at once. The goals are compared exactly, so
// a finished tween has to leave the goal itself and not a value close to it.
TEST_F(Motion, TweensReachTheirGoalsAndCompleteOnce) {
    int done = 0;
    Tweens::scale(*obj, {2, 3}, 0.5f).ease(Ease::Linear).onComplete([&] { ++done; });
    Tweens::anchoredMove(*obj, {100, -50}, 0.25f);
    auto* group = obj->addComponent<CanvasGroup>();
    Tweens::fade(*group, 0, 1.0f);
    app.step(15); // 0.25 s
    // Halfway through 0.5 s the linear scale from 1 to 2 stands at 1.5, while the 0.25 s move has
    // just ended.
    EXPECT_NEAR(obj->transform().localScale().x, 1.5f, 0.02f);
    EXPECT_EQ(obj->transform().anchoredPosition(), (Vec2f{100, -50}));
    EXPECT_EQ(done, 0);
    app.step(15);
    EXPECT_EQ(obj->transform().localScale(), (Vec2f{2, 3}));
    EXPECT_EQ(done, 1);
    // 70 steps in all are about 1.17 s, past the 1 s fade. The count staying at 1 shows that later
    // steps do not repeat a completion.
    app.step(40);
    EXPECT_EQ(done, 1);
    EXPECT_FLOAT_EQ(group->alpha(), 0);
    EXPECT_EQ(Tweens::activeCount(app.engine()), 0);
}

// A delayed tween reads its starting value when the delay runs out, not when it is created.
TEST_F(Motion, LocalMoveAndDelayStartFromTheValueAtStart) {
    obj->transform().setLocalPosition({10, 0, 0});
    auto h = Tweens::localMove(*obj, {110, 0, 5}, 0.5f).ease(Ease::Linear).delay(0.5f);
    app.step(15);
    obj->transform().setLocalPosition({60, 0, 0}); // moved before the delay ends
    // 45 steps are 0.75 s: 0.5 s of delay and 0.25 s of the 0.5 s move. Starting from 60 that
    // gives 60 + 50 / 2 = 85; starting from 10 it would give 60.
    app.step(15 + 15);
    EXPECT_NEAR(obj->transform().localPosition().x, 85, 1.0f) << "halfway from 60, not from 10";
    EXPECT_TRUE(h.isActive());
    app.step(20);
    EXPECT_EQ(obj->transform().localPosition(), (Vec3f{110, 0, 5}));
    EXPECT_FALSE(h.isActive());
}

// A plain kill leaves the values where they are and does not run the completion. With true as
// second argument the goal is applied and the completion runs. The result is the number of tweens
// stopped.
TEST_F(Motion, KillStopsWhereItIsOrJumpsToTheEnd) {
    int done = 0;
    Tweens::scale(*obj, {3, 3}, 1.0f).ease(Ease::Linear).onComplete([&] { ++done; });
    Tweens::anchoredMove(*obj, {300, 0}, 1.0f).ease(Ease::Linear);
    app.step(30);
    EXPECT_EQ(Tweens::kill(*obj), 2);
    Vec2f scale = obj->transform().localScale();
    app.step(60);
    EXPECT_EQ(obj->transform().localScale(), scale);
    EXPECT_EQ(done, 0);

    Tweens::scale(*obj, {5, 5}, 1.0f).onComplete([&] { ++done; });
    app.step();
    // One step into a 1 s tween the scale is far from 5, so only the jump to the end can satisfy
    // the next check.
    EXPECT_EQ(Tweens::kill(*obj, true), 1);
    EXPECT_EQ(obj->transform().localScale(), (Vec2f{5, 5}));
    EXPECT_EQ(done, 1);
}

// Destroying the target drops its tween without running the completion. The second half starts a
// new tween on the same object from inside a completion.
TEST_F(Motion, GoneTargetsEndQuietlyAndCompletionsMayChain) {
    Tweens::scale(*obj, {2, 2}, 0.2f).onComplete([] { ADD_FAILURE() << "completion of a destroyed target"; });
    app.engine().destroy(obj);
    app.step(20);
    EXPECT_EQ(Tweens::activeCount(app.engine()), 0);

    GameObject* o = app.object("chained", app.canvas(), {10, 10});
    std::vector<int> order;
    // The pointer o is captured by value and order by reference, so order has to outlive both
    // tweens. Each takes 6 steps, so 20 steps cover the pair.
    Tweens::scale(*o, {2, 2}, 0.1f).onComplete([&, o] {
        order.push_back(1);
        Tweens::scale(*o, {1, 1}, 0.1f).onComplete([&] { order.push_back(2); });
    });
    app.step(20);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_EQ(o->transform().localScale(), (Vec2f{1, 1}));
}

// One state drives three kinds of track. A track finds its object by name, and an empty name means
// the animator's own object.
TEST_F(Motion, AnimatorPlaysStatesFromCode) {
    GameObject* icon = app.object("Icon", obj, {50, 50});
    icon->setActive(false);
    auto* anim = obj->addComponent<Animator>();
    AnimationState show;
    show.name = "Show";
    show.tracks.push_back(track(AnimationTrack::Kind::Activate, "Icon", 0.1f, 0));
    show.tracks.back().active = true;
    show.tracks.push_back(track(AnimationTrack::Kind::Scale, "Icon", 0, 0.5f));
    show.tracks.back().fromVec = Vec2f{0, 0};
    show.tracks.back().toVec = {1, 1};
    show.tracks.push_back(track(AnimationTrack::Kind::Alpha, "", 0.25f, 0.25f));
    show.tracks.back().fromAlpha = 1.0f;
    show.tracks.back().toAlpha = 0.5f;
    anim->addState(show);
    // The length is the latest end of any track: 0.1 + 0, 0 + 0.5 and 0.25 + 0.25 give 0.5.
    EXPECT_FLOAT_EQ(show.length(), 0.5f);

    ASSERT_TRUE(anim->play("Show"));
    // play() applies the first values at once, before any step, so the icon is not seen at full
    // size first.
    EXPECT_EQ(icon->transform().localScale(), (Vec2f{0, 0}));
    // 3 steps are 0.05 s, before the Activate track's start at 0.1 s.
    app.step(3);
    EXPECT_FALSE(icon->activeSelf());
    app.step(12); // 0.25 s
    EXPECT_TRUE(icon->activeSelf());
    EXPECT_NEAR(icon->transform().localScale().x, 0.5f, 0.02f);
    app.step(30);
    EXPECT_FALSE(anim->isPlaying());
    EXPECT_EQ(icon->transform().localScale(), (Vec2f{1, 1}));
    // The test adds no CanvasGroup itself, so finding one shows that playing the Alpha track
    // supplied it.
    ASSERT_NE(obj->getComponent<CanvasGroup>(), nullptr);
    EXPECT_FLOAT_EQ(obj->getComponent<CanvasGroup>()->alpha(), 0.5f);

    LogCapture log;
    // An unknown state is refused with a warning that names it, and the current state stays as it
    // was.
    EXPECT_FALSE(anim->play("Hide"));
    EXPECT_TRUE(log.contains(LogLevel::Warning, "Hide"));
    EXPECT_EQ(anim->currentState(), "Show");
}

TEST_F(Motion, LoopingStatesWrapAround) {
    auto* anim = obj->addComponent<Animator>();
    AnimationState pulse;
    pulse.name = "Pulse";
    pulse.loop = true;
    pulse.tracks.push_back(track(AnimationTrack::Kind::Move, "", 0, 0.5f));
    pulse.tracks.back().fromVec = Vec2f{0, 0};
    pulse.tracks.back().toVec = {100, 0};
    anim->addState(pulse);
    anim->play("Pulse");
    app.step(45); // 0.75 s: halfway through the second round
    EXPECT_TRUE(anim->isPlaying());
    EXPECT_NEAR(obj->transform().anchoredPosition().x, 50, 2);
}

TEST_F(Motion, ConfettiBurstsFallsAndEnds) {
    GameObject* c = app.canvas("Effects", 1);
    auto* fx = app.object("effects", c, {10, 10})->addComponent<ParticleEffect>();
    fx->count = 40;
    fx->lifetime = 1.0f;
    EXPECT_FALSE(fx->isPlaying());
    fx->play();
    EXPECT_TRUE(fx->isPlaying());
    EXPECT_EQ(fx->particleCount(), 40u);
    // Drawing is checked early, while the pieces still live. The 65 steps in all are about 1.08 s,
    // past the 1 s lifetime.
    app.step(5);
    int coloured = 0;
    Image frame;
    ASSERT_TRUE(app.renderer().readPixels({0, 0, 270, 480}, frame));
    for (size_t i = 0; i < frame.pixels.size(); i += 4)
        coloured += frame.pixels[i] + frame.pixels[i + 1] + frame.pixels[i + 2] > 0;
    EXPECT_GT(coloured, 20) << "pieces are drawn";
    app.step(60);
    EXPECT_FALSE(fx->isPlaying());
    EXPECT_EQ(fx->particleCount(), 0u);

    fx->loop = true;
    fx->duration = 0.5f;
    fx->play();
    // 2 s is longer than both the duration and the lifetime, so a single burst would have ended by
    // now.
    app.step(120);
    EXPECT_TRUE(fx->isPlaying()) << "a looping effect keeps bursting";
    fx->stop();
    EXPECT_FALSE(fx->isPlaying());
}

} // namespace
