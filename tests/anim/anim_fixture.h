/*
 * Gives element tests a host and an owner whose overrides only record what they receive: the host
 * hands out its own registry and reports whatever running flag the test set, and the owner reports
 * its name as the element prefix.
 */
#pragma once
// A stand-in animation and item for element tests: counts update requests and enable notices.

#include "anim/ani_elements.h"
#include "anim/element_registry.h"

#include <memory>
#include <string>
#include <vector>

namespace qv::test {

class FakeAnimation : public IAniElmHost {
public:
    TElementRegistry& Elements() override { return registry; }
    void RequestUpdate() override { ++updates; }
    bool IsRunning() const override { return running; }
    void ElementEnabledChanged(TAniElm&) override { ++enableNotices; }

    TElementRegistry registry;
    // Both counters start at zero and only grow, so a test reads them after acting on an element
    // to see how many requests or notices that step caused.
    int updates = 0, enableNotices = 0;
    bool running = false;
};

class FakeItem : public IAniElmOwner {
public:
    explicit FakeItem(std::string n) : name(std::move(n)) {}
    std::string GetElementPrefix() const override { return name; }
    void ElementChanged(TAniElm&) override { ++changes; }

    std::string name;
    int changes = 0;
};

} // namespace qv::test
