#include "Notice.h"

#include "engine/Actions.h"
#include "engine/Director.h"
#include "engine/Label.h"
#include "engine/Scene.h"

#include <algorithm>

void showNotice(const std::vector<std::string>& lines, float seconds) {
    engine::Director& director = engine::Director::instance();
    engine::Scene* scene = director.runningScene();
    if (!scene || lines.empty()) {
        return;
    }
    scene->removeChildByTag(NoticeTag);
    engine::Node* notice = engine::Node::create();
    const engine::Vec2 origin = director.visibleOrigin();
    const engine::Size size = director.visibleSize();
    float top = origin.y + size.height - 0.01f * size.height;
    // At most a few faults with their wrapped details; the log has them all.
    const size_t shown = std::min<size_t>(lines.size(), 8);
    for (size_t i = 0; i < shown; ++i) {
        engine::Label* label = engine::Label::createWithSystemFont(lines[i], "", i == 0 ? 18 : 15);
        if (!label) {
            continue;
        }
        label->setAnchorPoint({0, 1});
        label->setTextColor({255, 255, 255, 255});
        label->enableOutline({0, 0, 0, 255}, 2);
        // The first line (what happened, where a file went) stays one line, narrowed to the screen;
        // the lines below it (faults with their details) wrap rather than shrink out of reach.
        const float room = 0.96f * size.width;
        if (i > 0) {
            label->setDimensions(room, 0);
        } else if (label->contentSize().width > room) {
            label->setScale(room / label->contentSize().width);
        }
        label->setPosition(origin.x + 0.02f * size.width, top);
        top -= label->contentSize().height * label->scaleY() * 1.1f;
        notice->addChild(label);
    }
    scene->addChild(notice, NoticeTag, NoticeTag);
    notice->runAction(
        engine::Sequence::create(engine::DelayTime::create(seconds), engine::RemoveSelf::create()));
}
