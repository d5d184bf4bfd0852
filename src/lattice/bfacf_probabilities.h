// Fugacity, move probabilities and the simulation method of the lattice front end: how z
// becomes the three BFACF acceptance probabilities of each engine component, which step
// function runs, and the energy parameters.
#pragma once

#include "core/command_args.h"
#include "lattice/lattice_engine.h"

// The critical fugacity: above it a knot grows without bound.
inline constexpr double kCriticalFugacity = 0.2134;

// With recompute the sliders follow z first; then every component (all) or the one with that
// index takes z and the slider probabilities. Reports (unless quiet, and with verbose on).
void set_bfacf_probabilities(LatticeKnot* engine, bool recompute, bool all, int component_index = -1);
void apply_probability_sliders();
void apply_z_to_all();
void apply_z_to_component(int index);
// Installs the method's step function and does its extra work; reports when asked.
void set_bfacf_method(bool report);
void report_bfacf_method();
void refresh_q_probs();
void z_from_energy_parameters(int count, double A, double kappa, double nu);

void bfacf_z_option(CommandArgs& a);
void bfacf_q_option(CommandArgs& a);
void bfacf_zlen_option(CommandArgs& a);
void bfacf_prob_option(CommandArgs& a);
void bfacf_method_option(CommandArgs& a);
void bfacf_mfunction_option(CommandArgs& a);
void bfacf_energy_option(CommandArgs& a);
void bfacf_epar_option(CommandArgs& a);
void bfacf_ereport_option(CommandArgs& a);
