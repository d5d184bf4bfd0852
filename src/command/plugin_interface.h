/* The interface between the program and its plug-in libraries, for C and C++ alike: the
   entry points a library exports under these exact names, and what the host hands them. */
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

/* A named plug-in exports `init`; during it the plug-in names its callback through
   set_callback, and may keep lookup to reach the host's services by name. */
typedef void (*PluginSetCallback)(const char* name);
typedef void* (*PluginLookup)(const char* name);
typedef int (*PluginInit)(int zero, const char* greeting, PluginSetCallback set_callback, PluginLookup lookup);
typedef void (*PluginCallback)(const char* text);

/* The update library exports `update`, `copy` and `paste`, each given this block: positions
   holds bead_count beads of three doubles; reserved is 0. The positions are a copy, valid only
   during the call: what update and copy write there becomes the link's when the call returns,
   provided every coordinate is one the store takes. */
typedef struct {
  int reserved;
  int bead_count;
  double* positions;
} PluginUpdateBlock;
typedef int (*PluginUpdateEntry)(PluginUpdateBlock* block);

/* The polygon generator exports `genHH`: n beads of three doubles into positions, random
   numbers from uniform; nonzero on success. */
typedef int (*PluginGenerator)(int n, double* positions, double (*uniform)(void));

/* The host services reached through lookup, by name. */
typedef struct {
  double x, y, z;
} PluginVec3;
typedef int (*PluginRandInteger)(int lo, int hi);
typedef double (*PluginRandUniform)(void);
typedef PluginVec3* (*PluginRandomUnitVector)(PluginVec3* out);
typedef PluginVec3* (*PluginZeroVector)(PluginVec3* out);
typedef void (*PluginMultVector)(PluginVec3* out, const PluginVec3* a, double s);
typedef void (*PluginAddVector)(PluginVec3* out, const PluginVec3* a, const PluginVec3* b);
typedef double* (*PluginStartComponent)(int n);
typedef int (*PluginFinishComponent)(void);
typedef int (*PluginSendCommand)(const char* line);

#ifdef __cplusplus
}
#endif
