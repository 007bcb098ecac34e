package com.quorvane.tintora.haiwai;

/**
 * The host activity where the game looks for it: the package identifier followed by
 * ".TintoraActivity". Everything is inherited; the static host calls resolve through it.
 */
public class TintoraActivity extends org.plat.HostActivity {}
