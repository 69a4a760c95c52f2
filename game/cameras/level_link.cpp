// The level controller by name: its fields travel through the registry's JSON codecs.
#include "game/cameras/level_link.h"

namespace level_link {

using namespace engine;

namespace {

const FieldInfo* Field(Component*& c, const std::string& field) {
    c = Controller();
    if (!c || !c->typeInfo()) return nullptr;
    return c->typeInfo()->FindField(field);
}

// Written references come back as ids of this context: the object itself, by its address.
class Capture : public WriteContext {
public:
    std::string ObjectId(GameObject& object) const override {
        found = &object;
        return "captured";
    }
    mutable GameObject* found = nullptr;
};

class NoObjects : public ReadContext {
public:
    GameObject* ResolveObject(const std::string&) const override { return nullptr; }
};

}  // namespace

Component* Controller() {
    Engine* e = Engine::TryGet();
    if (!e) return nullptr;
    // The orbit camera asks every frame: keep the last one found while it stays in a loaded scene.
    static Handle<Component> last;
    if (Component* c = last.Get();
        c && !c->destroyed() && c->gameObject().activeInHierarchy() && &c->gameObject().engine() == e)
        return c;
    Component* found = nullptr;
    e->ForEachObject([&](GameObject& g) {
        if (!found) found = g.GetComponent("GameManager");
    });
    last = found ? found->handle() : Handle<Component>();
    return found;
}

GameObject* ObjectField(const std::string& field) {
    Component* c = nullptr;
    const FieldInfo* f = Field(c, field);
    if (!f) return nullptr;
    Capture capture;
    WriteContext::Use use(capture);
    f->write(c);
    return capture.found;
}

int IntField(const std::string& field, int fallback) {
    Component* c = nullptr;
    const FieldInfo* f = Field(c, field);
    if (!f) return fallback;
    Json j = f->write(c);
    return j.is_number_integer() ? j.get<int>() : fallback;
}

bool BoolField(const std::string& field, bool fallback) {
    Component* c = nullptr;
    const FieldInfo* f = Field(c, field);
    if (!f) return fallback;
    Json j = f->write(c);
    return j.is_boolean() ? j.get<bool>() : fallback;
}

void SetIntField(const std::string& field, int value) {
    Component* c = nullptr;
    const FieldInfo* f = Field(c, field);
    if (!f) return;
    f->read(c, Json(value), NoObjects());
}

bool Call(const std::string& operation) {
    Component* c = Controller();
    if (!c) return false;
    Engine::CallOperation(*c, operation, {});
    return true;
}

}  // namespace level_link
