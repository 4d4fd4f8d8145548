#pragma once

// A saved meditation field with every slot taken, rank by slot, Mara born: the busiest screen the
// benches draw.
#include "app/DataManager.h"
#include "engine/Store.h"

inline void fillTheField(engine::Store& store) {
    store.setBool("Tutorial1", true);
    store.setBool("Tutorial2", true);
    store.setBool("MaraBornFlag", true);
    store.setFloat("SamadhiGuage", 80);
    for (int slot = 0; slot < DataManager::SatiSlotCount; ++slot) {
        store.setBool(DataManager::numberedKey("SatiSpawnFlag", slot), true);
        store.setInt(DataManager::numberedKey("SatiType", slot), slot % 4);
        store.setInt(DataManager::numberedKey("SatiLabel", slot), slot % 4);
        store.setInt(DataManager::numberedKey("SatiLife", slot), 0);
    }
    store.flush();
}
