// shared_store.cpp - the steps around a save where other copies share the store
#include "screen/shared_store.h"

SharedStoreHooks SharedStore;  // none of them set: the folder itself is the store
