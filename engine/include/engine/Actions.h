#pragma once

// The engine's concrete actions. Run them with Node::runAction(); derive new timed actions from
// ActionInterval (implement update(t)).
#include "engine/ActionsComposite.h"
#include "engine/ActionsEase.h"
#include "engine/ActionsInstant.h"
#include "engine/ActionsInterval.h"
