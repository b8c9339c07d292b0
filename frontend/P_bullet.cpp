/*
 * Registers the component type with its inherited fields and nothing more.
 */
#include "frontend/P_bullet.h"

void P_bullet::describe(engine::Schema<P_bullet>& s) { s.inherit<engine::Behaviour>(); }
