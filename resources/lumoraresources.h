#ifndef LUMORARESOURCES_H
#define LUMORARESOURCES_H

// Registers the program's icons under ":/icon/". Call once at start, before any widget
// or form that shows an icon is built; further calls do nothing more.
void initLumoraResources();

#endif // LUMORARESOURCES_H
