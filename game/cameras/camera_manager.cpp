// The camera manager's shots and views, and the views that ride along with the player's train.
#include "game/cameras/camera_manager.h"

#include <algorithm>
#include <cmath>

#include "game/cameras/level_link.h"
#include "game/track/track_cart.h"

using namespace engine;

namespace {

void SetShown(const Handle<GameObject>& h, bool on) {
    if (GameObject* g = h.Get()) g->SetActive(on);
}

void HideControls() {
    if (GameObject* c = level_link::ObjectField("UIControlls")) c->SetActive(false);
}

GameObject* ObjectOf(const Handle<CameraPathAnimator>& shot) {
    CameraPathAnimator* a = shot.Get();
    return a ? &a->gameObject() : nullptr;
}

}  // namespace

// ---------------------------------------------------------------- camera manager

void CameraManager::Start() {
    instance = Handle<CameraManager>(this);
    FirstPickupAnim();
}

void CameraManager::HideAllCameras() {
    for (auto& c : Cameras) SetShown(c, false);
}

void CameraManager::FirstPickupAnim() {
    HideControls();
    HideAllCameras();
    // The opening shot starts by its own play-on-start as its object comes up.
    if (GameObject* g = ObjectOf(GameStartAnim)) g->SetActive(true);
    SetShown(ActionCam, true);
}

void CameraManager::PlayShot(const Handle<CameraPathAnimator>& shot) {
    HideControls();
    HideAllCameras();
    if (CameraPathAnimator* a = shot.Get()) {
        a->Seek(0.0f);
        a->Play();
        a->gameObject().SetActive(true);
    }
    SetShown(ActionCam, true);
}

void CameraManager::NextPickupAnim() { PlayShot(PickupAnim); }

void CameraManager::ShowDropAnim() { PlayShot(DropAnim); }

void CameraManager::CameraActionFinished() { level_link::Call("CameraActionFinished"); }

void CameraManager::StartGameCamera() {
    for (const auto* shot : {&GameStartAnim, &PickupAnim, &DropAnim})
        if (GameObject* g = ObjectOf(*shot)) g->SetActive(false);
    SetShown(ActionCam, false);
    level_link::SetIntField("CurCamera", static_cast<int>(GameCameras::OrbitCam));
    SetCamera();
}

void CameraManager::SetCamera() {
    const int current = level_link::IntField("CurCamera", 0);
    for (size_t i = 0; i < Cameras.size(); ++i) SetShown(Cameras[i], static_cast<int>(i) == current);
}

bool CameraManager::inShot() const {
    const GameObject* a = ActionCam.Get();
    return a && a->activeInHierarchy();
}

// ---------------------------------------------------------------- train views

Transform* TrainView::PlayerCart(bool last) {
    Engine* e = Engine::TryGet();
    if (!e) return nullptr;
    for (auto* c : e->FindObjectsOfType<Korvane::Track::TrackCart>()) {
        if (c->isAITrain || !c->isFirstCart) continue;
        if (!last) return &c->transform();
        // The train's carts are its children, lead first: the last one with a cart is the tail.
        Transform* tail = &c->transform();
        if (Transform* train = c->transform().parent())
            for (Transform* child : train->children())
                if (child->gameObject().activeInHierarchy() &&
                    child->gameObject().GetComponent<Korvane::Track::TrackCart>())
                    tail = child;
        return tail;
    }
    return nullptr;
}

void TrainView::Start() { Place(true); }

void TrainView::Update() { Place(!placed_); }

void TrainView::Place(bool snap) {
    // Another train may have been chosen since (the player's choice is switched on at the first frame).
    auto usable = [](const Handle<Transform>& h) { return h && h->gameObject().activeInHierarchy(); };
    const bool wantTail = cart == "last" || cart == "middle";
    if (!usable(lead_) || (wantTail && !usable(tail_))) {
        lead_ = Handle<Transform>(PlayerCart(false));
        tail_ = Handle<Transform>(PlayerCart(true));
    }
    Transform* c = cart == "last" ? tail_.Get() : lead_.Get();
    if (!c) return;
    Vec3 base = c->position();
    if (cart == "middle")
        if (Transform* tail = tail_.Get()) base = (base + tail->position()) * 0.5f;
    Vec3 fwd = c->forward();
    fwd.y = 0.0f;
    fwd = glm::length(fwd) > 1e-4f ? glm::normalize(fwd) : Vec3(0, 0, 1);
    const Quat yaw = math::LookRotation(fwd);
    Vec3 goal = base + yaw * offset;
    const Vec3 aimAt = base + yaw * lookOffset;
    if (keepClear) {
        clearance_.Find();
        goal = clearance_.Settle(goal);
        if (look) goal = clearance_.InSight(goal, aimAt);
    }
    // Real time: the view still settles while the game is frozen.
    const float dt = Time::unscaledDeltaTime();
    const float t = snap || stiffness <= 0.0f ? 1.0f : 1.0f - std::exp(-stiffness * dt);
    Vec3 at = transform().position() + (goal - transform().position()) * t;
    // on its way to the goal the view may cut through a portal's wall or a cutting's side
    if (keepClear && clearance_.Solid(at)) at = clearance_.Settle(at);
    if (keepClear && look) at = clearance_.InSight(at, aimAt);
    if (look) {
        const Vec3 aim = aimAt - at;
        transform().SetPositionAndRotation(
            at, glm::length(aim) > 1e-5f ? math::LookRotation(glm::normalize(aim)) : transform().rotation());
    } else {
        transform().SetPositionAndRotation(at, yaw);
    }
    placed_ = true;
}
