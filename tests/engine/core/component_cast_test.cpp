// Component lookups by type remember each dynamic type's answer: every lookup must still give what a
// dynamic_cast gives, whatever mix of types asked before it and however large the table grew.
#include <gtest/gtest.h>

#include <utility>

#include "engine/core/core.h"
#include "tests/support/test_support.h"

namespace engine::test {
namespace {

struct Base : Component {};
struct Left : Base {};
struct Right : Base {};
struct Other : Component {};
// An interface beside Component, laid out first so that it sits at another address than the
// Component base.
struct Pressable {
    virtual ~Pressable() = default;
    int presses = 0;
};
struct Button : Pressable, Component {};
template <int N>
struct Numbered : Base {};

// Every lookup type against every component, compared with dynamic_cast itself.
template <class T>
void ExpectSameAsDynamicCast(const std::vector<Component*>& all, const char* what) {
    for (Component* c : all) EXPECT_EQ(ComponentCast<T>(c), dynamic_cast<T*>(c)) << what << " on " << typeid(*c).name();
}

template <int... N>
void AddNumbered(GameObject& g, std::integer_sequence<int, N...>) {
    (g.AddComponent<Numbered<N>>(), ...);
}

TEST(ComponentCast, AgreesWithDynamicCastForEveryTypeAskedInAnyOrder) {
    TestContext ctx;
    GameObject& g = ctx.Make("Mixed");
    g.AddComponent<Other>();
    g.AddComponent<Right>();
    g.AddComponent<Button>();
    g.AddComponent<Left>();
    // More types than the table's first size, so it grows while answers are already in it.
    AddNumbered(g, std::make_integer_sequence<int, 24>{});
    std::vector<Component*> all;
    for (const auto& c : g.components()) all.push_back(c.get());
    for (int round = 0; round < 2; ++round) {  // the second round reads the remembered answers
        ExpectSameAsDynamicCast<Base>(all, "Base");
        ExpectSameAsDynamicCast<Left>(all, "Left");
        ExpectSameAsDynamicCast<Right>(all, "Right");
        ExpectSameAsDynamicCast<Other>(all, "Other");
        ExpectSameAsDynamicCast<Button>(all, "Button");
        ExpectSameAsDynamicCast<Pressable>(all, "Pressable");
        ExpectSameAsDynamicCast<Numbered<7>>(all, "Numbered<7>");
        ExpectSameAsDynamicCast<Component>(all, "Component");
    }
    EXPECT_EQ(ComponentCast<Base>(nullptr), nullptr);
}

TEST(ComponentCast, LookupsFindTheFirstMatchInOrderAndSkipDestroyed) {
    TestContext ctx;
    GameObject& parent = ctx.Make("Parent");
    GameObject& child = ctx.Make("Child", &parent);
    Other* other = parent.AddComponent<Other>();
    Right* right = parent.AddComponent<Right>();
    Left* left = parent.AddComponent<Left>();
    Button* button = child.AddComponent<Button>();
    Left* childLeft = child.AddComponent<Left>();

    EXPECT_EQ(parent.GetComponent<Other>(), other);
    EXPECT_EQ(parent.GetComponent<Base>(), right);
    EXPECT_EQ(parent.GetComponent<Left>(), left);
    EXPECT_EQ(parent.GetComponent<Button>(), nullptr);
    EXPECT_EQ(parent.GetComponents<Base>(), (std::vector<Base*>{right, left}));
    EXPECT_EQ(child.GetComponent<Pressable>(), static_cast<Pressable*>(button));
    EXPECT_EQ(parent.GetComponentInChildren<Pressable>(), static_cast<Pressable*>(button));
    EXPECT_EQ(parent.GetComponentsInChildren<Left>(), (std::vector<Left*>{left, childLeft}));
    EXPECT_EQ(child.GetComponentInParent<Other>(), other);
    EXPECT_EQ(ctx.engine().FindObjectsOfType<Left>(), (std::vector<Left*>{left, childLeft}));

    ctx.engine().Destroy(right);
    ctx.Frame();
    EXPECT_EQ(parent.GetComponent<Base>(), left);
    EXPECT_EQ(parent.GetComponent<Right>(), nullptr);
}

}  // namespace
}  // namespace engine::test
